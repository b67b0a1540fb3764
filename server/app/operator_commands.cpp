/*
 * Holds one line per operator menu command: its handler name, a check flag, the effect of choosing
 * it, the window that effect opens, and the number given as loginAction. The compile-time test
 * keeps the table in command-number order, which makes MenuCommandOf a plain array lookup. It also
 * keeps each login line's window equal to the one LoginActionWindow gives for its number.
 * MenuCommands exposes the whole table in that order.
 */
#include "server/app/operator_commands.h"

#include <array>

namespace kovo::app {
namespace {

using enum MenuEffect;
using W = OperatorWindow;
using C = MenuCommand;

// These constants name the third column, so the table reads as words rather than true and false.
constexpr bool kCheck = true;
constexpr bool kNoCheck = false;
// The window field of a line whose effect opens none.
constexpr W kNoWindow = W::kNetworkConfig;

// clang-format off
constexpr std::array kLines = {
    MenuCommandLine{C::kNetworkConfig,         "N9Click",           kCheck,   kOpenWindow,             W::kNetworkConfig,    0},
    MenuCommandLine{C::kTradeBanks,            "N1Click",           kCheck,   kLogin,                  W::kTradeBanks,       4},
    MenuCommandLine{C::kPayees,                "N2Click",           kCheck,   kOpenWindow,             W::kPayees,           0},
    MenuCommandLine{C::kUsers,                 "N7Click",           kCheck,   kLogin,                  W::kUsers,            3},
    MenuCommandLine{C::kOptions,               "N8Click",           kCheck,   kLogin,                  W::kOptions,          9},
    MenuCommandLine{C::kBankCodes,             "N4Click",           kNoCheck, kOpenWindow,             W::kBankCodes,        0},
    MenuCommandLine{C::kFailureCodes,          "N5Click",           kNoCheck, kOpenWindow,             W::kFailureCodes,     0},
    MenuCommandLine{C::kSecurityCards,         "N24Click",          kCheck,   kLogin,                  W::kSecurityCards,    8},
    MenuCommandLine{C::kOpenBusinessDay,       "N15Click",          kCheck,   kOpenBusinessDay,        kNoWindow,            0},
    // The close makes its own test of the connection.
    MenuCommandLine{C::kCloseBusinessDay,      "N21Click",          kNoCheck, kCloseBusinessDay,       kNoWindow,            0},
    MenuCommandLine{C::kVirtualAccountRestart, "mn_KBReStartClick", kNoCheck, kVirtualAccountRestart,  kNoWindow,            0},
    MenuCommandLine{C::kFailureNotices,        "mn_ErrNotiClick",   kNoCheck, kFailureNotices,         kNoWindow,            0},
    MenuCommandLine{C::kDatabaseSettings,      "N17Click",          kNoCheck, kDatabaseSettings,       kNoWindow,            0},
    MenuCommandLine{C::kDeleteByDate,          "N19Click",          kCheck,   kLogin,                  W::kDeleteByDate,     1},
    MenuCommandLine{C::kTableMaintenance,      "OPTIMIZER1Click",   kCheck,   kOpenWindow,             W::kTableMaintenance, 0},
    MenuCommandLine{C::kBackup,                "N18Click",          kCheck,   kLogin,                  W::kBackup,           5},
    MenuCommandLine{C::kRestore,               "N23Click",          kCheck,   kLogin,                  W::kRestore,          6},
    MenuCommandLine{C::kDatabaseKind,          "btn_DBSelectClick", kCheck,   kOpenWindow,             W::kDatabaseKind,     0},
    MenuCommandLine{C::kPayeeMigration,        "Migration1Click",   kNoCheck, kPayeeMigration,         kNoWindow,            0},
    MenuCommandLine{C::kCloseFromPopup,        "N6Click",           kNoCheck, kCloseMainWindow,        kNoWindow,            0},
    MenuCommandLine{C::kCloseProgram,          "btn_AppCloseClick", kNoCheck, kCloseMainWindow,        kNoWindow,            0},
};
// clang-format on

// MenuCommandOf() finds a command's line by its number, and the window a login line names is
// the one its action opens.
static_assert([] {
  // This runs at compile time: a line out of enum order, or a login line whose number opens
  // another window, fails the build.
  for (std::size_t i = 0; i < kLines.size(); ++i) {
    const MenuCommandLine& line = kLines[i];
    // For example, kUsers sits at index 3, so MenuCommand::kUsers must have the value 3.
    if (static_cast<std::size_t>(line.command) != i) return false;
    // Only login lines are tested; kOptions with action 9 requires LoginActionWindow(9) to give
    // W::kOptions.
    if (line.effect == kLogin && LoginActionWindow(line.loginAction) != line.window) return false;
  }
  return true;
}());

}  // namespace

// The span views the static array, so it stays valid for the whole program.
std::span<const MenuCommandLine> MenuCommands() { return kLines; }

const MenuCommandLine& MenuCommandOf(MenuCommand command) {
  // at() throws std::out_of_range for a value beyond the table, such as a MenuCommand cast from an
  // unchecked integer.
  return kLines.at(static_cast<std::size_t>(command));
}

}  // namespace kovo::app
