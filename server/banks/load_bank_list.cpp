/*
 * Builds the in-memory bank list at start-up from table Bank. Each distinct row becomes a record
 * marked not open, with its service chosen from tr_gubuncode and its notice counters filled from
 * today's notice tables, and is then appended.
 */
#include "server/banks/load_bank_list.h"

#include <string>

#include "platform/clock.h"
#include "platform/text.h"
#include "server/banks/notice_number.h"
#include "server/protocol/message.h"

namespace kovo::banks {

void LoadBankList(database::ServerDatabase& database, Log& log, BankList& banks) {
  db::Connection& connection = database.Mydb1();
  db::Result rows = connection.query(
      "Select Distinct(BankId), BankName, FirmId, RecvId, tr_gubuncode from Bank order by bankid");
  // Today is read once before the walk, so every record's counters count the same day even when
  // the loop runs past midnight.
  const std::string today = todayText();
  while (rows.next()) {
    TConfig record;
    record.BankID = rows.value("BankId");
    record.FirmID = rows.value("FirmId");
    record.RecvID = rows.value("RecvId");
    record.BankName = rows.value("BankName");
    record.OpenStat = kNotOpen;
    record.Service = rows.value("tr_gubuncode") == "Y" ? protocol::kVirtualAccountService
                                                       : protocol::kFirmBankingService;

    ReloadNoticeNumbers(database, record, today);
    if (record.DepositMaxNo != 0) {
      log.AddLog("은행 코드 : ["_cp949 + record.BankID + "] 업체코드 : ["_cp949 + record.FirmID +
                 "] 현재 최대통지번호 : ["_cp949 + std::to_string(record.DepositMaxNo) + "]");
    }
    banks.Add(std::move(record));
  }
}

}  // namespace kovo::banks
