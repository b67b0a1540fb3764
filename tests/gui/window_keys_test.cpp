// Every window of the three programs from the keyboard alone, offscreen: from the window's first
// focus, Tab reaches each enabled button and Enter (Return and keypad Enter) presses it; Tab and
// Shift+Tab leave every grid for the next control, and the arrow keys move within it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "admin/database_kind/database_kind_window.h"
#include "admin/maintenance_windows/copy_data_window.h"
#include "admin/maintenance_windows/delete_data_window.h"
#include "admin/maintenance_windows/optimize_window.h"
#include "admin/master_data/record_window.h"
#include "admin/network/network_config_window.h"
#include "admin/options/option_window.h"
#include "admin/options/sms_preview_window.h"
#include "controls/orvik_button.h"
#include "payee_import/login_window.h"
#include "payee_import/main_window.h"
#include "server/window/database_settings_window.h"
#include "server/window/main_window.h"
#include "tests/admin/server_fixture.h"
#include "tests/support/recording_log.h"

namespace kovo {
namespace {

using controls::TOrvikButton;

// Enough Tab presses to go round the largest window more than once.
constexpr int kTabPresses = 80;

// A window of the table and what it needs once it is shown.
struct WindowCase {
  const char* name;
  // Called before the window is shown, so the button signals can be rewired before any key reaches
  // them.
  std::function<std::unique_ptr<QWidget>()> make;
  // Runs after the window is active; it may change what holds the focus before the first focus is
  // read.
  std::function<void(QWidget&)> shown;  // may be empty
};

// Counts the presses of every button of `window` in place of the button's own handlers, which
// would close windows and ask questions.
std::map<const QWidget*, int> CountPresses(QWidget& window) {
  // Disconnecting with null receiver and method removes every connection of that signal, including
  // the window's own handlers. Every button starts at zero.
  std::map<const QWidget*, int> presses;
  for (QPushButton* button : window.findChildren<QPushButton*>()) {
    QObject::disconnect(button, &QPushButton::clicked, nullptr, nullptr);
    presses[button] = 0;
  }
  for (TOrvikButton* button : window.findChildren<TOrvikButton*>()) {
    QObject::disconnect(button, &TOrvikButton::OnClick, nullptr, nullptr);
    presses[button] = 0;
  }
  return presses;
}

// Each lambda holds a pointer into the map. std::map never moves its elements when others are
// inserted, and nothing is added after this point, so the pointers keep pointing at their counts.
void ConnectCounts(std::map<const QWidget*, int>& presses) {
  for (auto& [button, count] : presses) {
    int* counter = &count;
    // Every key came from one of CountPresses' two searches, so anything that is not a QPushButton
    // is treated as a TOrvikButton.
    if (const auto* push = qobject_cast<const QPushButton*>(button)) {
      QObject::connect(push, &QPushButton::clicked, [counter] { ++*counter; });
    } else {
      QObject::connect(qobject_cast<const TOrvikButton*>(button), &TOrvikButton::OnClick,
                       [counter] { ++*counter; });
    }
  }
}

std::string NameOf(const QWidget* widget) {
  return widget == nullptr ? "(none)" : widget->objectName().toStdString();
}

// Keys go to whatever holds the focus, as a real keyboard's would, rather than to a chosen widget.
// This is what lets Tab's effect be observed.
void KeyToFocus(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), modifiers);
}

class WindowKeysTest : public ::testing::Test, protected admin::MaintenanceServer {
 protected:
  // Two rows per table, so that each grid passes the two-row check below and has a row for Down to
  // move to.
  void SetUp() override {
    // Rows in every grid: a grid without one lets Tab go whatever its setting.
    for (const char* sql :
         {"INSERT INTO allbank VALUES ('20', 'WOORI'), ('04', 'KB')",
          "INSERT INTO error VALUES ('20', 'E101', 'NO ACCOUNT'), ('04', 'A12', 'BALANCE')",
          "INSERT INTO authority VALUES ('1', 'CLERK'), ('3', 'ADMIN')",
          "INSERT INTO users VALUES ('ADMIN', 'PW', '3', 'KIM', '20240301'), "
          "('CLERK', 'PW', '1', 'LEE', '20240302')",
          "INSERT INTO bank (BANKID, BankName, MOBANKNO, FIRMID) VALUES ('20', 'WOORI', "
          "'1002123456789', 'F1'), ('04', 'KB', '12345678901234', 'F2')",
          "INSERT INTO secucard VALUES ('04', 1, '1111'), ('04', 2, '2222'), ('20', 1, '3333'), "
          "('20', 2, '4444')",
          "INSERT INTO daesang (BANKID, BANKNO, NAME) VALUES ('20', '123', 'KIM'), "
          "('04', '456', 'LEE')"}) {
      live().exec(sql);
    }
    // Two bank entries give the server main window's bank grid its two rows.
    core_.BankList.Add({"03", "F0001", "RCV0300001", 'Y', "IBK", "QX2"});
    core_.BankList.Add({"04", "F0002", "RCV0400001", 'N', "KB", "QX2"});
    settings_.gbSEND_SOCK_TIME = 400;
  }

  // Two rows in a maintenance window's grid, as a run leaves them.
  static void FillGrid(admin::MaintenanceGrid& grid) {
    // Two rows, the same minimum that the grid checks below require.
    grid.append({"GICHE", "x", "y"});
    grid.append({"TRSUM", "x", "y"});
  }

  // Headings and bank status are filled in before showing, so the bank grid has its rows when the
  // test checks them.
  std::unique_ptr<QWidget> MainWindow() {
    auto window = std::make_unique<window::TFrmMain>(core_);
    window->ShowBankGridHeadings();
    window->ShowBankStat();
    return window;
  }

  std::unique_ptr<QWidget> Record(admin::MasterTable table) {
    return std::make_unique<admin::RecordWindow>(admin::MasterTableDescription(table),
                                                 admin::TableWindowContext{server_, log_});
  }

  template <typename Window>
  std::unique_ptr<QWidget> CopyWindow() {
    // FormCreate must succeed before the grid is filled, or the window's logic is not ready.
    auto window = std::make_unique<Window>(Context());
    EXPECT_TRUE(window->FormCreate());
    FillGrid(window->logic().grid());
    return window;
  }

  app::ServerCore core_;
  SharedSettings settings_;
  RecordingLog log_;
  payee::Tdm dm_;
};

TEST_F(WindowKeysTest, TabReachesEveryButtonEnterPressesItAndTabLeavesEveryGrid) {
  using admin::MasterTable;
  const WindowCase cases[] = {
      {"server main window", [&] { return MainWindow(); }, {}},
      {"server main window, login panel", [&] { return MainWindow(); },
       [](QWidget& window) { static_cast<window::TFrmMain&>(window).ShowLoginPanel(); }},
      {"database settings",
       [&] { return std::make_unique<window::Tfrm_databasecfg>(server_.Mydb1()); },
       {}},
      {"database kind",
       [&] { return std::make_unique<admin::Tfrm_DatabaseSelect>(home_.configIniPath()); },
       {}},
      {"options",
       [&] {
         return std::make_unique<admin::Tkv_option_frm>(
             admin::OptionWindowContext{server_, settings_, log_, home_.configIniPath(), {}, {}});
       },
       {}},
      {"SMS preview", [] { return std::make_unique<admin::TFrm_Preview>("[KOVO]"); }, {}},
      {"network configuration",
       [&] {
         return std::make_unique<admin::Tfrm_AppCfg>(admin::TableWindowContext{server_, log_});
       },
       {}},
      {"payees", [&] { return Record(MasterTable::kPayees); }, {}},
      {"bank codes", [&] { return Record(MasterTable::kBankCodes); }, {}},
      {"failure codes", [&] { return Record(MasterTable::kFailureCodes); }, {}},
      {"users", [&] { return Record(MasterTable::kUsers); }, {}},
      {"trading banks", [&] { return Record(MasterTable::kTradingBanks); }, {}},
      {"security cards", [&] { return Record(MasterTable::kSecurityCards); }, {}},
      {"backup", [&] { return CopyWindow<admin::Tfrm_backupdata>(); }, {}},
      {"restore", [&] { return CopyWindow<admin::Tfrm_restoredata>(); }, {}},
      {"delete by date",
       [&] {
         auto window = std::make_unique<admin::Tfrm_deletedata>(Context());
         FillGrid(window->logic().grid());
         return window;
       },
       {}},
      // Its grid lists the live database's tables when it is shown.
      {"table maintenance", [&] { return std::make_unique<admin::Tfrm_Optimize>(Context()); }, {}},
      {"payee import, the table shown",
       [&] {
         // The payee table only appears after a connected read. A zero pause keeps the read from
         // waiting after clearing.
         auto window = std::make_unique<payee::Tkv_Mainfrm>(dm_, [](auto&) {});
         window->setPauseAfterClear(std::chrono::milliseconds(0));
         EXPECT_TRUE(dm_.Connect(live_.name()));
         window->btn_databasereadClick();
         return window;
       },
       {}},
      {"payee import login", [&] { return std::make_unique<payee::Tkv_login_frm>(dm_); }, {}},
  };
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<QWidget> window = c.make();
    // Counting is connected only after the disconnect, since the disconnect would otherwise remove
    // the counters too. Both steps come before show.
    std::map<const QWidget*, int> presses = CountPresses(*window);
    ConnectCounts(presses);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // The first focus is read only after this hook, because the login panel may take the focus.
    if (c.shown) c.shown(*window);

    const QWidget* first = QApplication::focusWidget();
    ASSERT_NE(first, nullptr);
    std::set<const QWidget*> reached = {first};
    // Each focus reached by 80 Tabs is collected; a button absent from the set was skipped by the
    // tab order.
    for (int press = 0; press < kTabPresses; ++press) {
      KeyToFocus(Qt::Key_Tab);
      reached.insert(QApplication::focusWidget());
    }

    int buttons = 0;
    for (auto& [button, count] : presses) {
      // A button that is hidden or disabled cannot take key focus, so it is left out.
      if (!button->isEnabled() || !button->isVisibleTo(window.get())) continue;
      SCOPED_TRACE(NameOf(button));
      ++buttons;
      EXPECT_TRUE(reached.count(button)) << "from " << NameOf(first);
      // Return is sent bare and keypad Enter with the keypad modifier; each must add exactly one
      // press.
      for (const Qt::KeyboardModifiers pad : {Qt::NoModifier, Qt::KeypadModifier}) {
        // The const key is cast back to set the focus the way Tab would, so each Enter starts on
        // the button.
        const_cast<QWidget*>(button)->setFocus(Qt::TabFocusReason);
        const int before = count;
        KeyToFocus(pad == Qt::KeypadModifier ? Qt::Key_Enter : Qt::Key_Return, pad);
        EXPECT_EQ(count, before + 1) << (pad == Qt::KeypadModifier ? "keypad Enter" : "Return");
      }
    }
    // A window where no button was checked would pass vacuously, so at least one is required.
    EXPECT_GT(buttons, 0);

    for (QTableView* grid : window->findChildren<QTableView*>()) {
      if (!grid->isVisibleTo(window.get())) continue;
      SCOPED_TRACE(NameOf(grid));
      const QAbstractItemModel& rows = *grid->model();
      // Down needs a second row to move to; fewer rows also lets Tab leave regardless of the
      // grid's setting.
      ASSERT_GE(rows.rowCount(), 2);
      // Each key sequence starts from the grid focused with cell (0, 0) current.
      const auto start = [&] {
        grid->setFocus(Qt::TabFocusReason);
        grid->setCurrentIndex(rows.index(0, 0));
      };
      start();
      // Tab must leave the grid, and Shift+Tab must bring the focus straight back.
      KeyToFocus(Qt::Key_Tab);
      EXPECT_NE(QApplication::focusWidget(), grid) << "Tab";
      KeyToFocus(Qt::Key_Backtab, Qt::ShiftModifier);
      EXPECT_EQ(QApplication::focusWidget(), grid) << "Shift+Tab back";
      start();
      // From the grid, Shift+Tab must leave it backwards.
      KeyToFocus(Qt::Key_Backtab, Qt::ShiftModifier);
      EXPECT_NE(QApplication::focusWidget(), grid) << "Shift+Tab";
      start();
      // The arrows move the current cell, to row 1 and then column 1, without moving the focus.
      KeyToFocus(Qt::Key_Down);
      EXPECT_EQ(grid->currentIndex().row(), 1);
      KeyToFocus(Qt::Key_Right);
      EXPECT_EQ(grid->currentIndex().column(), 1);
      EXPECT_EQ(QApplication::focusWidget(), grid);
    }
  }
}

}  // namespace
}  // namespace kovo
