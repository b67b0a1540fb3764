/*
 * Builds STARTCMS statement text by concatenation. The select and both updates share one condition
 * on bank, firm and receive date, so they all address the row the insert creates.
 */
#include "server/banks/startcms_statements.h"

namespace kovo::banks {
namespace {

std::string TodayRowCondition(const db::Connection& connection, const TConfig& bank,
                              const std::string& today) {
  // `today` is not escaped; it sits between quotes as given.
  return "Where BANKID = '" + connection.escape(bank.BankID) + "' and " + "      FIRMID = '" +
         connection.escape(bank.FirmID) + "' and " + " RECEIVEDATE = '" + today + "'";
}

}  // namespace

std::string SelectStartCmsRow(const db::Connection& connection, const TConfig& bank,
                              const std::string& today) {
  return "Select * from STARTCMS " + TodayRowCondition(connection, bank, today);
}

std::string UpdateStartCmsOpenStat(const db::Connection& connection, const TConfig& bank,
                                   char openStat, const std::string& today,
                                   const std::string& now) {
  // The state character becomes a one-character string so that it is escaped like the record's
  // values; 'Y' gives OpenStat = 'Y'.
  return "UPDATE STARTCMS SET OpenStat = '" + connection.escape(std::string(1, openStat)) + "'," +
         "ReceiveTime  = '" + now + "'" + TodayRowCondition(connection, bank, today);
}

std::string ResetStartCmsOpenStat(const db::Connection& connection, const TConfig& bank,
                                  const std::string& today, const std::string& now) {
  // The state here is fixed text, so only the condition carries escaped values.
  return "UPDATE STARTCMS SET OpenStat = 'N'  ,ReceiveTime  = '" + now + "'" +
         TodayRowCondition(connection, bank, today);
}

std::string InsertStartCmsRow(const db::Connection& connection, const TConfig& bank,
                              const std::string& sendId, char openStat, const std::string& today,
                              const std::string& now) {
  // Values follow the column order: bank, firm, sender, receiver, date, time, state; the date and
  // time go in unescaped.
  return "INSERT INTO STARTCMS (BANKID, FIRMID, SENDID, RECVID, RECEIVEDATE, RECEIVETIME, "
         "OPENSTAT) VALUES ('" +
         connection.escape(bank.BankID) + "'," + "'" + connection.escape(bank.FirmID) + "'," + "'" +
         connection.escape(sendId) + "'," + "'" + connection.escape(bank.RecvID) + "'," + "'" +
         today + "'," + "'" + now + "'," + "'" + connection.escape(std::string(1, openStat)) + "')";
}

}  // namespace kovo::banks
