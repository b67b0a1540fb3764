#pragma once
// The operator's entry points of the main window, without its widgets: the menu commands with
// their database check, the login of the panel pnl_confirm and the window its action opens, the
// operator windows' hooks and the payee migration. The main window shows the panel and the
// menus and hands their events here; tests drive it with a recording OperatorScreen.
//
// Every command is one event: an error it does not handle itself is shown in a message box
// with the error's text and ends only that command. Main thread only.

#include <array>
#include <string>

#include "server/app/operator_commands.h"
#include "server/app/operator_windows.h"
#include "server/app/server_core.h"

namespace kovo::app {

// What the operator's commands ask of the main window.
class OperatorScreen {
 public:
  virtual ~OperatorScreen() = default;

  // Brings the login panel to the front, shows it and puts the focus on its user id.
  virtual void ShowLoginPanel() = 0;
  // The database settings window, modally.
  virtual void OpenDatabaseSettings() = 0;
  // Asks the main window to close, with the close's questions.
  virtual void CloseMainWindow() = 0;
};

// What a press of "확인" on the login panel came to. Every result but kPassed has shown its box.
enum class LoginResult {
  kNoUserId,          // the user id is empty
  kNoPassword,        // the password is empty
  kNoMatch,           // no user with that id and password
  kNotAdministrator,  // the user's authority code is not "3"
  kPassed,
  kFailed,  // the statement failed (no connection, say); its error was shown
};

class OperatorPanel {
 public:
  // `core` and `screen` must outlive the panel.
  OperatorPanel(ServerCore& core, OperatorScreen& screen);

  // The window the login panel opens once a login has passed: 0 at start, set by the menu
  // commands that need a login and kept after use.
  int LoginAction = 0;

  // The hook that opens `window`; an empty one leaves the window not available.
  void SetWindowOpener(OperatorWindow window, OperatorWindowOpener opener);

  // A menu item chosen: the database check when its command has one, then its effect. The
  // business-day commands are refused with a log line while the server is not running: the
  // links they would send on are not up.
  void Choose(MenuCommand command);

  // The checks of "확인" (btn_confirmClick) on what the edits hold (cp949): an empty user id
  // or password, then the user with that id (as typed) and password (without blanks at either
  // end) and authority code "3". Both values reach the statement escaped; neither is logged or
  // shown. Opens nothing.
  LoginResult CheckLogin(const std::string& userId, const std::string& password);
  // The window of LoginAction, once a login has passed; nothing for an action without one.
  void OpenLoginActionWindow();

 private:
  void RunEffect(const MenuCommandLine& line);
  void OpenWindow(OperatorWindow window);
  // Shows the text of an error that `event` raises, as an unhandled error of an event would be.
  template <typename Event>
  void RunEvent(Event&& event);

  ServerCore& core_;
  OperatorScreen& screen_;
  std::array<OperatorWindowOpener, kOperatorWindowCount> openers_;
};

}  // namespace kovo::app
