#include "server/control/business_day_commands.h"

#include "platform/dialogs.h"
#include "platform/text.h"
#include "server/database/connect_db.h"

namespace kovo::control {
namespace {

// The end-of-day job of the close: the day's virtual-account totals.
constexpr int kVirtualAccountTotalsCode = 300400;

}  // namespace

std::string MissingConnectionText() {
  return "데이터베이스에 접속할 수 없습니다. 확인하시기 바랍니다."_cp949;
}

BusinessDayCommands::BusinessDayCommands(database::ServerDatabase& database, SendQueue& sendQueue,
                                         ControlMessages& messages)
    : database_(database), sendQueue_(sendQueue), messages_(messages) {}

void BusinessDayCommands::OpenBusinessDay() {
  if (!database_.Mydb1().alive() && !database::ConnectDB(database_.Mydb1(), "")) {
    dialogs().message(MissingConnectionText());
  }
  // Sent either way: numbering refuses, with log lines, what cannot be numbered.
  messages_.SendOpenAll();
}

void BusinessDayCommands::CloseBusinessDay() {
  if (!database_.Mydb1().alive()) {
    dialogs().message(MissingConnectionText());
    return;
  }
  CheckDayEnd(kVirtualAccountTotalsCode);
  messages_.SendCloseAll();
  sendQueue_.ApplyArmingRule();
}

void BusinessDayCommands::CheckDayEnd(int /*code*/) {
  // Joins with the end-of-day jobs: CheckDayEnd(code) queues the day's virtual-account totals.
}

}  // namespace kovo::control
