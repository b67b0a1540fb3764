#pragma once
// The commands of the main window's menus, as data: the handler that names each, whether the
// database check runs first, and what it does then. The menus (server/window/operator_menus.h)
// give each command its items; OperatorPanel runs them.

#include <span>
#include <string_view>

#include "server/app/operator_windows.h"

namespace kovo::app {

enum class MenuCommand {
  kNetworkConfig,          // N9Click
  kTradeBanks,             // N1Click
  kPayees,                 // N2Click
  kUsers,                  // N7Click
  kOptions,                // N8Click
  kBankCodes,              // N4Click
  kFailureCodes,           // N5Click
  kSecurityCards,          // N24Click
  kOpenBusinessDay,        // N15Click
  kCloseBusinessDay,       // N21Click
  kVirtualAccountRestart,  // mn_KBReStartClick
  kFailureNotices,         // mn_ErrNotiClick
  kDatabaseSettings,       // N17Click
  kDeleteByDate,           // N19Click
  kTableMaintenance,       // OPTIMIZER1Click
  kBackup,                 // N18Click
  kRestore,                // N23Click
  kDatabaseKind,           // btn_DBSelectClick
  kPayeeMigration,         // Migration1Click
  kCloseFromPopup,         // N6Click
  kCloseProgram,           // btn_AppCloseClick
};

enum class MenuEffect {
  kOpenWindow,             // the window, without a login
  kLogin,                  // the login panel with the action; the window once it has passed
  kOpenBusinessDay,        // the business-open messages (btn_OpenJobClick)
  kCloseBusinessDay,       // the day's totals and the close messages
  kVirtualAccountRestart,  // the restart message to bank 04
  kFailureNotices,         // the failure notices, each bank asked first
  kDatabaseSettings,       // the database settings window
  kPayeeMigration,         // daesang_old copied into daesang
  kCloseMainWindow,        // the close of the main window, with its questions
};

struct MenuCommandLine {
  MenuCommand command;
  std::string_view handler;
  // Mydb1 connected again first when it is not (telling the operator when that fails); the
  // effect follows either way.
  bool databaseCheck;
  MenuEffect effect;
  OperatorWindow window;  // for kOpenWindow and kLogin
  int loginAction;        // for kLogin
};

// Every command, in the order of MenuCommand.
std::span<const MenuCommandLine> MenuCommands();
const MenuCommandLine& MenuCommandOf(MenuCommand command);

}  // namespace kovo::app
