#pragma once
// The operator windows the main window's menus and login panel open: the configuration,
// master-data and maintenance windows, which live outside the server core. Each kind is opened
// through a hook (OperatorWindowOpener) that the program sets, in one place
// (server/program/operator_windows.cpp); a kind whose hook is not set is logged as not available
// and nothing opens.

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace kovo::app {

enum class OperatorWindow {
  kNetworkConfig,     // network configuration (table config)
  kTradeBanks,        // trading banks and their parent accounts
  kPayees,            // payee list
  kUsers,             // users
  kOptions,           // options and SMS settings
  kBankCodes,         // bank codes
  kFailureCodes,      // failure codes
  kSecurityCards,     // security cards
  kDeleteByDate,      // delete by date
  kTableMaintenance,  // optimise and repair tables
  kBackup,            // copy to the backup database
  kRestore,           // copy back from the backup database
  kDatabaseKind,      // database kind
};

struct OperatorWindowLine {
  OperatorWindow window;
  std::string_view className;  // as log lines name the window
  int loginAction;             // the login panel's action that opens it; 0 for none
};

// clang-format off
inline constexpr std::array<OperatorWindowLine, 13> kOperatorWindowLines = {{
    {OperatorWindow::kNetworkConfig,    "Tfrm_AppCfg",         0},
    {OperatorWindow::kTradeBanks,       "Tfrm_TradeBank",      4},
    {OperatorWindow::kPayees,           "Tkv_Daesang_frm",     0},
    {OperatorWindow::kUsers,            "Tfrm_UserCfg",        3},
    {OperatorWindow::kOptions,          "Tkv_option_frm",      9},
    {OperatorWindow::kBankCodes,        "Tfrm_BankCode",       0},
    {OperatorWindow::kFailureCodes,     "TFrm_ErrCode",        0},
    {OperatorWindow::kSecurityCards,    "TFrm_SecuCard",       8},
    {OperatorWindow::kDeleteByDate,     "Tfrm_deletedata",     1},
    {OperatorWindow::kTableMaintenance, "Tfrm_Optimize",       0},
    {OperatorWindow::kBackup,           "Tfrm_backupdata",     5},
    {OperatorWindow::kRestore,          "Tfrm_restoredata",    6},
    // No menu item sets action 7.
    {OperatorWindow::kDatabaseKind,     "Tfrm_DatabaseSelect", 7},
}};
// clang-format on

inline constexpr std::size_t kOperatorWindowCount = kOperatorWindowLines.size();

constexpr const OperatorWindowLine& OperatorWindowLineOf(OperatorWindow window) {
  return kOperatorWindowLines[static_cast<std::size_t>(window)];
}

// A kind's line is found by its number.
static_assert([] {
  for (std::size_t i = 0; i < kOperatorWindowCount; ++i) {
    if (static_cast<std::size_t>(kOperatorWindowLines[i].window) != i) return false;
  }
  return true;
}());

constexpr std::string_view OperatorWindowClass(OperatorWindow window) {
  return OperatorWindowLineOf(window).className;
}

// The window that login action `LoginAction` opens once a login has passed; none for 0, 2 and
// any number the action table does not hold.
constexpr std::optional<OperatorWindow> LoginActionWindow(int LoginAction) {
  if (LoginAction == 0) return std::nullopt;
  for (const OperatorWindowLine& line : kOperatorWindowLines) {
    if (line.loginAction == LoginAction) return line.window;
  }
  return std::nullopt;
}

// Creates the window anew, owned by the main window, shows it modally and returns once it has
// closed. Main thread.
using OperatorWindowOpener = std::function<void()>;

}  // namespace kovo::app
