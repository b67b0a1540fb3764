#include "server/banks/update_bank_open_stat.h"

#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/text.h"
#include "server/banks/prev_day_notices.h"
#include "server/banks/startcms_statements.h"

namespace kovo::banks {
namespace {

// Blanks and control characters off both ends.
std::string_view Trimmed(std::string_view text) {
  auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Writes today's STARTCMS row of `bank` with `openStat`, logging a failure. A passing error of
// the database reaches the caller as db::Error, nothing changed in memory, so the message that
// asked for the state is tried again.
void WriteOpenStat(BankServices& services, const TConfig& bank, char openStat) {
  database::ServerDatabase& database = services.database;
  const db::Connection& connection = database.Mydb1();
  const QDateTime moment = clock().now();
  const std::string today = dateText(moment);
  const std::string now = timeText(moment);

  const bool rowThere = !database.OpenSelectSql(SelectStartCmsRow(connection, bank, today)).empty();
  try {
    database.ExecUpdateSql(
        rowThere ? UpdateStartCmsOpenStat(connection, bank, openStat, today, now)
                 : InsertStartCmsRow(connection, bank, services.config.NorvaID, openStat, today,
                                     now));
    database.ExecUpdateSql("commit");
  } catch (const db::Error& error) {
    if (db::isPassing(error.number())) throw;
    services.log.AddLog((rowThere ? "개시테이블 UPDATE FAILED"_cp949 : "개시테이블 INSERT FAILED"_cp949) +
                        " : " + db::describe(error));
  }
}

}  // namespace

void UpdateBankOpenStat(BankServices& services, BankList& banks, const protocol::Message& Msg,
                        char NewStat, [[maybe_unused]] char Flag) {
  const std::string bankId = Msg.bankId();
  const std::string firmId = Msg.firmId();
  for (TConfig& bank : banks.records()) {
    if (bank.BankID != bankId || Trimmed(bank.FirmID) != Trimmed(firmId)) continue;
    if (NewStat == kFailure || NewStat == kNotOpen) {
      bank.OpenStat = NewStat;
      return;
    }
    if (NewStat == kOpen && bank.OpenStat == kOpen) return;

    // The state in memory follows the work it stands for: a try stopped before it leaves the
    // record as it was, and the next does the whole again.
    WriteOpenStat(services, bank, NewStat);
    if (NewStat == kOpen) RequestPrevDayNotices(services, bank);
    bank.OpenStat = NewStat;
  }
}

}  // namespace kovo::banks
