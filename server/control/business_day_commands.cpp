#include "server/control/business_day_commands.h"

#include "platform/dialogs.h"
#include "platform/text.h"
#include "server/database/connect_db.h"

namespace kovo::control {

std::string MissingConnectionText() {
  return "데이터베이스에 접속할 수 없습니다. 확인하시기 바랍니다."_cp949;
}

bool CheckDatabaseConnection(db::Connection& Mydb1) {
  if (Mydb1.alive() || database::ConnectDB(Mydb1, "")) return true;
  dialogs().message(MissingConnectionText());
  return false;
}

BusinessDayCommands::BusinessDayCommands(database::ServerDatabase& database, SendQueue& sendQueue,
                                         ControlMessages& messages, DayEndJobs& dayEnd,
                                         RetriedSends& sends)
    : database_(database),
      sendQueue_(sendQueue),
      messages_(messages),
      dayEnd_(dayEnd),
      sends_(sends) {}

void BusinessDayCommands::OpenBusinessDay() {
  CheckDatabaseConnection(database_.Mydb1());
  // Sent either way: numbering refuses, with log lines, what cannot be numbered.
  messages_.SendOpenAll();
}

void BusinessDayCommands::CloseBusinessDay() {
  if (!database_.Mydb1().alive()) {
    dialogs().message(MissingConnectionText());
    return;
  }
  // The whole close is queued before any of it runs, so no error can lose a part of it.
  dayEnd_.CheckDayEnd(kVirtualAccountTotalsCode);
  messages_.SendCloseAll(sends_);
  sends_.Add(
      [this]() -> std::optional<SendRequest> {
        sendQueue_.ApplyArmingRule();
        return std::nullopt;
      },
      "");
  sends_.Run();
}

}  // namespace kovo::control
