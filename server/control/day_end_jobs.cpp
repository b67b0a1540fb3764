#include "server/control/day_end_jobs.h"

#include <exception>

#include "platform/clock.h"
#include "platform/text.h"
#include "server/banks/virtual_account_totals.h"
#include "server/protocol/message.h"

namespace kovo::control {
namespace {

std::string Trimmed(std::string_view text) {
  const std::size_t begin = text.find_first_not_of(' ');
  if (begin == std::string_view::npos) return {};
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
    WriteVirtualAccountTotals(bank);
  }
}

void DayEndJobs::WriteVirtualAccountTotals(const banks::TConfig& bank) {
  db::Connection& connection = services_.database.Mydb1();
  const std::string firmId = Trimmed(bank.FirmID);
  const std::string recvId = Trimmed(bank.RecvID);
  const std::string bankId = Trimmed(bank.BankID);
  const std::string today = todayText();
  const std::string totalsSql = banks::VirtualAccountTotalsStatement(connection, firmId, today);

  const int seqNo = numbering::ReserveMessageNumber(services_.numbering, services_.log);
  if (seqNo == -1) {
    services_.log.AddLog("0300400 of bank " + bankId + " firm " + firmId +
                         " not written: no message number");
    return;
  }

  const banks::VirtualAccountTotals totals =
      banks::ReadVirtualAccountTotals(services_.database.OpenSelectSql(totalsSql));

  const std::string sendTime = timeText(clock().now());
  const std::string number = std::to_string(seqNo);
  const auto value = [&connection](std::string_view text) { return "," + connection.quote(text); };
  const std::string insertSql =
      "insert into VAS_TRSUM( SENDDATE       ,SENDTIME       ,SERVICE        ,SEQNO          "
      ",SENDID         ,RECVID         ,FIRMID         ,BANKID         ,USERID         ,SENDFLAG "
      "      ,ERRCODE        ,TransDate      ,GiKwanCode     ,Ibgum_Tot_gun  ,Ibgum_tot_money,"
      "Ibgum_cnl_gun  ,Ibgum_cnl_money,Chul_tot_gun   ,Chul_tot_money ,Chul_cnl_gun   ,"
      "Chul_cnl_money ,Fee_gun        ,Fee_Money      ,Dummy          ,SR_FLAG        ,"
      "up_gubuncode   ) VALUES(  " +
      connection.quote(today) + value(sendTime) + value(protocol::kVirtualAccountService) + "," +
      number + value(services_.config.NorvaID) + value(recvId) + value(firmId) + value(bankId) +
      value("") + value("1") + value("") + value(today) + value(firmId) +
      value(totals.depositCount) + value(totals.depositSum) + value(totals.cancelCount) +
      value(totals.cancelSum) + value("0") + value("0") + value("0") + value("0") + value("0") +
      value("0") + value(totals.any ? "" : "0") + value("1") + value("0300400") + ")";
  try {
    services_.database.ExecUpdateSql(insertSql);
    services_.database.ExecUpdateSql("commit");
    sends_.SendDataRetry({"0300400", "", number, number, sendTime});
  } catch (const std::exception& error) {
    services_.log.AddLog("0300400 가상계좌전문 DB error"_cp949 + " : " + db::describe(error));
  }
}

}  // namespace kovo::control
