#include "server/banks/reset_bank_day.h"

#include <string>

#include "platform/clock.h"
#include "server/banks/notice_number.h"
#include "server/banks/startcms_statements.h"
#include "server/protocol/message.h"

namespace kovo::banks {
namespace {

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

}  // namespace

void ResetBankDay(BankServices& services, BankList& banks) {
  for (TConfig& bank : banks.records()) {
    const QDateTime moment = clock().now();
    const std::string today = dateText(moment);
    if (bank.Service != protocol::kVirtualAccountService) {
      ResetOpenStat(services, bank, today, timeText(moment));
    }
    // Every bank's counters start the day anew, or a virtual-account bank would carry the
    // previous day's numbers and never ask again for the new day's first notices.
    ReloadNoticeNumbers(services.database, bank, today);
  }
}

}  // namespace kovo::banks
