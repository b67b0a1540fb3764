/*
 * Turns the main window's menu choices and login panel into actions. Choose looks up the command's
 * line in the command table, refuses business-day effects while the core is not running, and
 * otherwise runs the optional Mydb1 check and then RunEffect inside RunEvent. A command that needs
 * a login only stores LoginAction and shows the panel. Once CheckLogin returns kPassed,
 * OpenLoginActionWindow maps the stored action to a window and calls that window's hook. Hooks
 * live in openers_, one slot per OperatorWindow number.
 */
#include "server/app/operator_panel.h"

#include <exception>
#include <utility>

#include "platform/dialogs.h"
#include "platform/text.h"
#include "server/app/payee_migration.h"
#include "server/control/business_day_commands.h"
#include "server/handlers/answer_update.h"

namespace kovo::app {
namespace {

// The authority code of the server's administrator.
constexpr std::string_view kAdministrator = "3";

// The login statement up to the password's value; the user id's condition follows it.
// clang-format off
constexpr std::string_view kLoginSelect = "select               u.userid    ,    u.authorcode,    a.authorcontents from                users u     ,   authority a where                 u.authorcode = a.authorcode   and u.pwd    =  ";
// clang-format on

bool IsBusinessDayCommand(MenuEffect effect) {
  // These four effects are the ones that go through BusinessDayCommands; every other effect,
  // windows and logins included, runs while the server is stopped.
  switch (effect) {
    case MenuEffect::kOpenBusinessDay:
    case MenuEffect::kCloseBusinessDay:
    case MenuEffect::kVirtualAccountRestart:
    case MenuEffect::kFailureNotices:
      return true;
    default:
      return false;
  }
}

}  // namespace

OperatorPanel::OperatorPanel(ServerCore& core, OperatorScreen& screen)
    : core_(core), screen_(screen) {}

void OperatorPanel::SetWindowOpener(OperatorWindow window, OperatorWindowOpener opener) {
  // The slot is the window's enum number, the same index kOperatorWindowLines uses; at() throws
  // std::out_of_range for a number past kOperatorWindowCount.
  openers_.at(static_cast<std::size_t>(window)) = std::move(opener);
}

template <typename Event>
void OperatorPanel::RunEvent(Event&& event) {
  // Only errors derived from std::exception are caught; the box shows their what() text, and the
  // rest of that one command is skipped.
  try {
    event();
  } catch (const std::exception& error) {
    dialogs().message(error.what());
  }
}

void OperatorPanel::Choose(MenuCommand command) {
  const MenuCommandLine& line = MenuCommandOf(command);
  // The refusal comes before the database check, so a refused command neither reconnects Mydb1 nor
  // shows a box; it only logs its handler name.
  if (IsBusinessDayCommand(line.effect) && !core_.running()) {
    core_.log().AddLog(std::string(line.handler) + " refused, server not running");
    return;
  }
  RunEvent([&] {
    // A failed check only tells the operator: the effect follows all the same.
    if (line.databaseCheck) control::CheckDatabaseConnection(core_.database().Mydb1());
    RunEffect(line);
  });
}

void OperatorPanel::RunEffect(const MenuCommandLine& line) {
  control::BusinessDayCommands& commands = core_.businessDayCommands();
  switch (line.effect) {
    case MenuEffect::kOpenWindow:
      OpenWindow(line.window);
      return;
    case MenuEffect::kLogin:
      // Nothing opens here: the action stays stored after use and is read later by
      // OpenLoginActionWindow. For example, action 4 opens kTradeBanks after a passed login.
      LoginAction = line.loginAction;
      screen_.ShowLoginPanel();
      return;
    case MenuEffect::kOpenBusinessDay:
      commands.OpenBusinessDay();
      return;
    case MenuEffect::kCloseBusinessDay:
      commands.CloseBusinessDay();
      return;
    case MenuEffect::kVirtualAccountRestart:
      commands.SendVirtualAccountRestart();
      return;
    case MenuEffect::kFailureNotices:
      commands.SendFailureNotices();
      return;
    case MenuEffect::kDatabaseSettings:
      screen_.OpenDatabaseSettings();
      return;
    case MenuEffect::kPayeeMigration:
      MigratePayees(core_.database());
      return;
    case MenuEffect::kCloseMainWindow:
      screen_.CloseMainWindow();
      return;
  }
}

void OperatorPanel::OpenWindow(OperatorWindow window) {
  const OperatorWindowOpener& opener = openers_.at(static_cast<std::size_t>(window));
  // A window whose hook was never set is only logged by its class name, for example "Tfrm_AppCfg
  // window not available"; no box is shown.
  if (!opener) {
    core_.log().AddLog(std::string(OperatorWindowClass(window)) + " window not available");
    return;
  }
  opener();
}

LoginResult OperatorPanel::CheckLogin(const std::string& userId, const std::string& password) {
  // The user id is checked first, so with both edits empty only kNoUserId is returned.
  if (userId.empty()) {
    dialogs().message("사용자 ID를 입력하시기 바랍니다."_cp949);
    return LoginResult::kNoUserId;
  }
  if (password.empty()) {
    dialogs().message("사용자 암호를 입력하시기 바랍니다."_cp949);
    return LoginResult::kNoPassword;
  }
  db::Connection& Mydb1 = core_.database().Mydb1();
  db::Result MyQry;
  try {
    // The password is stored as it is typed: other programs write table users, so the
    // statement compares it as stored. Neither value is logged.
    MyQry = Mydb1.query(std::string(kLoginSelect) + Mydb1.quote(handlers::TrimBlanks(password)) +
                        "  and u.userid =  " + Mydb1.quote(userId));
  } catch (const std::exception& error) {
    dialogs().message(error.what());
    return LoginResult::kFailed;
  }
  // Only the first row is read; no row at all means the id and password pair matched nothing.
  if (!MyQry.next()) {
    dialogs().message(
        "로그인할 수 없습니다.\r\r사용자 ID와 암호를 정확히 입력하시기 바랍니다."_cp949);
    return LoginResult::kNoMatch;
  }
  // The code is compared as text, so a stored "03" does not count as the administrator.
  if (MyQry.value("authorcode") != kAdministrator) {
    dialogs().message(
        "자료를 삭제할 권한이 없습니다. 서버 권리자권한만 자료 삭제가 가능합니다."_cp949);
    return LoginResult::kNotAdministrator;
  }
  return LoginResult::kPassed;
}

void OperatorPanel::OpenLoginActionWindow() {
  // Action 0, 2, or any number the window table does not hold opens nothing, and nothing is
  // logged.
  const std::optional<OperatorWindow> window = LoginActionWindow(LoginAction);
  if (!window) return;
  RunEvent([&] { OpenWindow(*window); });
}

}  // namespace kovo::app
