/*
 * Turns the end-of-day code into queued work on the shared RetriedSends, one item per open "VAS"
 * bank record. Each item captures a Total that survives between tries. WriteVirtualAccountTotals
 * takes a message number once and has InsertRow write the VAS_TRSUM row once. It then hands
 * RetriedSends an owed request to build. The Total's fields record how far it got, so a try that
 * stops on a passing error or NotNow resumes where it stopped.
 */
#include "server/control/day_end_jobs.h"

#include <exception>

#include "platform/clock.h"
#include "platform/text.h"
#include "server/banks/virtual_account_totals.h"
#include "server/protocol/message.h"

namespace kovo::control {
namespace {

// Cuts blanks from both ends, e.g. "  04 " gives "04". A string of nothing but blanks, or an empty
// one, gives an empty string.
std::string Trimmed(std::string_view text) {
  const std::size_t begin = text.find_first_not_of(' ');
  if (begin == std::string_view::npos) return {};
  // Once a non-blank was found, find_last_not_of cannot be npos, so the length is at least 1.
  return std::string(text.substr(begin, text.find_last_not_of(' ') - begin + 1));
}

}  // namespace

DayEndJobs::DayEndJobs(banks::BankServices& services, banks::BankList& banks, RetriedSends& sends)
    : services_(services), banks_(banks), sends_(sends) {}

void DayEndJobs::CheckDayEnd(int code) {
  if (code != kVirtualAccountTotalsCode) return;
  for (const banks::TConfig& bank : banks_.records()) {
    if (bank.OpenStat == banks::kNotOpen || bank.Service != protocol::kVirtualAccountService) {
      continue;
    }
    // The ids are copied and trimmed now, so later changes to the bank list do not reach queued
    // work.
    Total total;
    total.bankId = Trimmed(bank.BankID);
    total.firmId = Trimmed(bank.FirmID);
    total.recvId = Trimmed(bank.RecvID);
    std::string name = "0300400 of bank " + total.bankId + " firm " + total.firmId;
    // The lambda is mutable, so the Total it owns keeps its number and its written state from one
    // run by RetriedSends to the next.
    sends_.Add(
        [this, total = std::move(total)]() mutable { return WriteVirtualAccountTotals(total); },
        std::move(name));
  }
}

std::optional<SendRequest> DayEndJobs::WriteVirtualAccountTotals(Total& total) {
  // A seqNo of 0 means no number was taken yet. A retry that already holds one skips numbering, so
  // no second number is used up.
  if (total.seqNo == 0) {
    const int seqNo = numbering::ReserveMessageNumber(services_.numbering, services_.log);
    // NotNow keeps this work first in line, and RetriedSends tries it again after its pause.
    if (seqNo == -1) throw NotNow("no message number");
    total.seqNo = seqNo;
  }
  const std::string number = std::to_string(total.seqNo);
  if (!total.written) {
    try {
      InsertRow(total, todayText());
    } catch (const db::Error& error) {
      // A passing error goes to RetriedSends, which keeps the work waiting. Any other error is
      // logged, and nullopt makes RetriedSends drop this bank and go on with the next.
      if (db::isPassing(error.number())) throw;
      services_.log.AddLog("0300400 가상계좌전문 DB error"_cp949 + " : " + db::describe(error) +
                           " : bank " + total.bankId + " firm " + total.firmId + " given up");
      return std::nullopt;
    }
  }
  // The range starts and ends at the total's own number, so the build covers just its row. The
  // row's send time goes with it.
  return SendRequest{"0300400", "", number, number, total.sendTime, /*owed=*/true};
}

void DayEndJobs::InsertRow(Total& total, const std::string& today) {
  db::Connection& connection = services_.database.Mydb1();
  const std::string number = std::to_string(total.seqNo);
  // An INSERT that raised may still have reached the table (a connection lost after the server
  // took it): its row is looked for, so it is not written twice.
  if (total.inserting) {
    db::Result& rows = services_.database.OpenSelectSql(
        "select sendtime from VAS_TRSUM where senddate = " + connection.quote(today) +
        " and seqno = " + number);
    // The row is found, so its stored sendtime becomes the total's and no second row is inserted.
    if (rows.next()) {
      total.sendTime = rows.value("sendtime");
      total.written = true;
      return;
    }
  }

  // The deposit and cancellation sums are read again on every try that gets this far.
  const std::string totalsSql =
      banks::VirtualAccountTotalsStatement(connection, total.firmId, today);
  const banks::VirtualAccountTotals totals =
      banks::ReadVirtualAccountTotals(services_.database.OpenSelectSql(totalsSql));

  const std::string sendTime = timeText(clock().now());
  // Quotes one value and puts a comma before it, so each call appends one column to the VALUES
  // list.
  const auto value = [&connection](std::string_view text) { return "," + connection.quote(text); };
  const std::string insertSql =
      "insert into VAS_TRSUM( SENDDATE       ,SENDTIME       ,SERVICE        ,SEQNO          "
      ",SENDID         ,RECVID         ,FIRMID         ,BANKID         ,USERID         ,SENDFLAG "
      "      ,ERRCODE        ,TransDate      ,GiKwanCode     ,Ibgum_Tot_gun  ,Ibgum_tot_money,"
      "Ibgum_cnl_gun  ,Ibgum_cnl_money,Chul_tot_gun   ,Chul_tot_money ,Chul_cnl_gun   ,"
      "Chul_cnl_money ,Fee_gun        ,Fee_Money      ,Dummy          ,SR_FLAG        ,"
      "up_gubuncode   ) VALUES(  " +
      connection.quote(today) + value(sendTime) + value(protocol::kVirtualAccountService) + "," +
      number + value(services_.config.NorvaID) + value(total.recvId) + value(total.firmId) +
      value(total.bankId) + value("") + value("1") + value("") + value(today) +
      value(total.firmId) + value(totals.depositCount) + value(totals.depositSum) +
      value(totals.cancelCount) + value(totals.cancelSum) + value("0") + value("0") + value("0") +
      value("0") + value("0") + value("0") + value(totals.any ? "" : "0") + value("1") +
      value("0300400") + ")";
  // Set before the statement runs, so a statement that raises still leads the next try to look for
  // the row.
  total.inserting = true;
  services_.database.ExecUpdateSql(insertSql);
  // written and sendTime are set before the commit, so a try that fails at the commit does not
  // insert again.
  total.written = true;
  total.sendTime = sendTime;
  services_.database.ExecUpdateSql("commit");
}

}  // namespace kovo::control
