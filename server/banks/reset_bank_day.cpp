#include "server/banks/reset_bank_day.h"

#include <string>

#include "platform/clock.h"
#include "server/banks/notice_number.h"
#include "server/banks/startcms_statements.h"
#include "server/protocol/message.h"

namespace kovo::banks {
namespace {

// The single value of a one-row select, as a notice number.
int SelectNoticeNumber(database::ServerDatabase& database, const std::string& sql) {
  db::Result& result = database.OpenSelectSql(sql);
  return NoticeNumberFromText(result.next() ? result.value(0) : std::string());
}

void ResetOpenStat(BankServices& services, const TConfig& bank, const std::string& today,
                   const std::string& now) {
  database::ServerDatabase& database = services.database;
  const db::Connection& connection = database.Mydb1();
  if (!database.OpenSelectSql(SelectStartCmsRow(connection, bank, today)).empty()) {
    try {
      database.ExecUpdateSql(ResetStartCmsOpenStat(connection, bank, today, now));
    } catch (const db::Error&) {
      // The row stays as it is; the reset goes on.
    }
  } else {
    const std::string insert =
        InsertStartCmsRow(connection, bank, services.config.NorvaID, kNotOpen, today, now);
    try {
      database.ExecUpdateSql(insert);
    } catch (const db::Error&) {
      services.log.AddLog(insert);
    }
  }
  database.ExecUpdateSql("commit");
}

void ReloadNoticeNumbers(database::ServerDatabase& database, TConfig& bank,
                         const std::string& today) {
  const std::string bankId = database.Mydb1().escape(bank.BankID);
  if (bank.BankID == "21") {
    bank.VDepositMaxNo = SelectNoticeNumber(
        database, " SELECT Max(Org_SeqNo) AS Deposit_MaxNo FROM V_DEPOSIT  WHERE BankId = '" +
                      bankId + "'" + " AND Deposit_SendDate = '" + today + "'");
  }
  bank.DepositMaxNo = SelectNoticeNumber(
      database, " SELECT Max(Org_SeqNo) AS Deposit_MaxNo FROM DEPOSIT  WHERE BankId = '" + bankId +
                    "'" + " AND Deposit_SendDate = '" + today + "'");
  bank.DraftMaxNo = SelectNoticeNumber(
      database, " SELECT Max(ORG_SeqNo) AS BG_MaxNo FROM DRAFT  WHERE BankId = '" + bankId + "'" +
                    " AND Draft_SendDate = '" + today + "'");
  bank.TaErrMaxNo = SelectNoticeNumber(
      database, " SELECT Max(BANK_SeqNo) AS Bank_MaxNo FROM TA_ICHE_ERR  WHERE BankId = '" +
                    bankId + "'" + " AND Err_SendDate = '" + today + "'");
}

}  // namespace

void ResetBankDay(BankServices& services, BankList& banks) {
  for (TConfig& bank : banks.records()) {
    if (bank.Service == protocol::kVirtualAccountService) continue;
    const QDateTime moment = clock().now();
    const std::string today = dateText(moment);
    ResetOpenStat(services, bank, today, timeText(moment));
    ReloadNoticeNumbers(services.database, bank, today);
  }
}

}  // namespace kovo::banks
