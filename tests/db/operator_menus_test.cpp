// Every item of the main menu and of the log's pop-up menu, chosen on a running server with three
// banks, reaches its command: the window its hook opens (after a login where it needs one), the
// control messages the network receives, the questions asked, the database settings window,
// the payee migration's rows.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "controls/orvik_button.h"
#include "platform/clock.h"
#include "platform/ini.h"
#include "platform/text.h"
#include "server/window/database_settings_window.h"
#include "server/window/login_panel.h"
#include "server/window/main_window.h"
#include "server/window/operator_menus.h"
#include "tests/peers/upstream_peer.h"
#include "tests/support/free_ports.h"
#include "tests/support/menu_actions.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_application.h"
#include "tests/support/test_database.h"

namespace kovo::window {
namespace {

using app::MenuEffect;
using app::OperatorWindow;

// Runs a started server whose peer listens on the port stored as TRANSPORT, so each menu item's
// network traffic, questions and windows can be checked against its command line in the operator
// menus table.
class OperatorMenusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Fixes the clock before start-up, so every run starts from the same date and time.
    clock_.set(QDateTime(QDate(2024, 3, 5), QTime(9, 0, 0)));
    folder_.writeDatabaseSectionFor(database_.settings());
    // Each message waits this long for its connection.
    IniFile(folder_.configIniPath()).writeInteger("OPTION", "SEND_SOCK_TIME", 20);
    db::Connection& sql = database_.connection();
    sql.exec(
        "INSERT INTO config (SERVERIP, NORVAID, TRANSPORT, RECVPORT, UP_TRANSPORT) VALUES "
        "('127.0.0.1', 'KOVO01', '" +
        std::to_string(ports_.at(0)) + "', '" + std::to_string(ports_.at(1)) + "', '" +
        std::to_string(ports_.at(2)) + "')");
    // A firm-banking bank and two virtual-account banks.
    sql.exec(
        "INSERT INTO bank (BANKID, BankName, FIRMID, RECVID, TR_GUBUNCODE) VALUES "
        "('03', 'IBK', 'F0001', 'RCV0300001', 'N'), ('04', 'KB', 'F0002', 'RCV0400001', 'Y'), "
        "('11', 'NH', 'F0003', 'RCV1100001', 'Y')");
    sql.exec("INSERT INTO authority (AUTHORCODE, AUTHORCONTENTS) VALUES ('3', 'admin')");
    sql.exec("INSERT INTO users (USERID, PWD, AUTHORCODE) VALUES ('ADMIN', 'PW3', '3')");
    sql.exec(
        "INSERT INTO daesang_old VALUES ('HONG', '1002003004', '20', '7001011234567'), "
        "('KIM', '5556667778', '04', '8002021234567')");

    // The peer has to listen before FormCreate, because start-up already sends its business-open
    // messages to this port.
    ASSERT_TRUE(network_.Listen(ports_.at(0)));
    // Each opener only records which window was asked for, so a test sees the window a hook opens
    // without building it.
    for (const app::OperatorWindowLine& line : app::kOperatorWindowLines) {
      window_.SetWindowOpener(line.window, [this, kind = line.window] { opened_.push_back(kind); });
    }
    // Starts the server from the rows written above; the three bank rows are why three messages
    // are awaited below.
    window_.FormCreate();
    ASSERT_TRUE(core_.running());
    window_.setWindowState(Qt::WindowNoState);
    window_.show();
    window_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
    // The business open of start-up, one message a bank.
    ASSERT_TRUE(QTest::qWaitFor([&] { return network_.received().size() == 3; }, 10000));
  }

  // The message codes the network receives once `item` is chosen, when `count` have come.
  std::vector<std::string> codesSentBy(QAction& item, std::size_t count) {
    // Only messages that arrive after this snapshot count, so the three start-up messages never
    // show up as an item's codes.
    const std::size_t before = network_.received().size();
    item.trigger();
    // Waits up to ten seconds for at least `count` new messages; any extras that arrive in time
    // are returned as well, so a surplus makes the caller's comparison fail.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return network_.received().size() >= before + count; }, 10000));
    std::vector<std::string> codes;
    for (std::size_t i = before; i < network_.received().size(); ++i) {
      // Takes the seven bytes at offset 58 of each new message, where codes such as 0800100 sit; a
      // message shorter than 58 bytes makes substr throw.
      codes.push_back(network_.received()[i].bytes.substr(58, 7));
    }
    return codes;
  }

  void expectReachesItsCommand(QAction& item, const app::MenuCommandLine& line) {
    // Clearing both records first means each check sees only what this one item caused.
    dialogs_.clear();
    opened_.clear();
    switch (line.effect) {
      case MenuEffect::kOpenWindow:
        item.trigger();
        EXPECT_EQ(opened_, std::vector<OperatorWindow>{line.window});
        break;
      case MenuEffect::kLogin: {
        item.trigger();
        LoginPanel& panel = *window_.pnl_confirm;
        ASSERT_TRUE(panel.isVisible());
        EXPECT_EQ(window_.operatorPanel().LoginAction, line.loginAction);
        EXPECT_TRUE(opened_.empty());
        // Lower-case input is accepted because the stored user is ADMIN with PW3 and authority 3,
        // the only row this fixture seeds.
        QTest::keyClicks(panel.edt_Userid, QStringLiteral("admin"));
        QTest::keyClicks(panel.edt_pwd, QStringLiteral("pw3"));
        QTest::mouseClick(panel.btn_confirm, Qt::LeftButton);
        EXPECT_EQ(opened_, std::vector<OperatorWindow>{line.window});
        break;
      }
      case MenuEffect::kOpenBusinessDay:
        EXPECT_EQ(codesSentBy(item, 3), std::vector<std::string>(3, "0800100"));
        break;
      case MenuEffect::kCloseBusinessDay:
        EXPECT_EQ(codesSentBy(item, 3), std::vector<std::string>(3, "0800300"));
        break;
      case MenuEffect::kVirtualAccountRestart:
        EXPECT_EQ(codesSentBy(item, 1), std::vector<std::string>{"0801100"});
        break;
      case MenuEffect::kFailureNotices:
        EXPECT_EQ(codesSentBy(item, 2), std::vector<std::string>(2, "0600900"));
        // One question per notice, and both questions are asked before either message is counted.
        EXPECT_EQ(dialogs_.texts(),
                  (std::vector<std::string>{"국민은행으로 장애통보를 전송하시겠습니까?"_cp949,
                                            "농협으로 장애통보를 전송하시겠습니까?"_cp949}));
        break;
      case MenuEffect::kDatabaseSettings: {
        bool shown = false;
        // Queued before the trigger, so it runs inside the modal loop the item starts; it checks
        // the dialog is the window's own settings window and closes it, otherwise the trigger
        // would never return.
        QTimer::singleShot(0, [&] {
          auto* settings = qobject_cast<Tfrm_databasecfg*>(QApplication::activeModalWidget());
          if (settings == nullptr) return;
          shown = window_.frm_databasecfg == settings && settings->parentWidget() == &window_;
          QTest::mouseClick(settings->btn_close, Qt::LeftButton);
        });
        item.trigger();
        EXPECT_TRUE(shown);
        // Closing the settings window must leave the server's database connection open.
        EXPECT_TRUE(core_.database().Mydb1().connected());
        break;
      }
      case MenuEffect::kPayeeMigration: {
        const std::string count = "SELECT COUNT(*) FROM daesang";
        const int before = std::stoi(QueryRows(database_.connection(), count).at(0));
        item.trigger();
        // Two more rows, one for each row seeded into daesang_old in SetUp.
        EXPECT_EQ(std::stoi(QueryRows(database_.connection(), count).at(0)), before + 2);
        break;
      }
      case MenuEffect::kCloseMainWindow:
        // Answering No must leave both the window and the server running, so later items still
        // reach a live server.
        dialogs_.queueAnswer(DialogAnswer::kNo);
        item.trigger();
        EXPECT_EQ(dialogs_.texts(),
                  std::vector<std::string>{"프로그램을 종료 하시겠습니까?"_cp949});
        EXPECT_TRUE(window_.isVisible());
        EXPECT_TRUE(core_.running());
        break;
    }
    // Every case ends with the login panel hidden; after a login this shows that the correct
    // password closed it.
    EXPECT_FALSE(window_.pnl_confirm->isVisible());
  }

  QApplication& application_ = TestGuiApplication();
  // Order matches the config row: the first is TRANSPORT, the second RECVPORT, the third
  // UP_TRANSPORT.
  const std::vector<quint16> ports_ = FreePorts(3);  // upstream, receive, client
  TestDatabase database_;
  TestConfigFolder folder_;
  ManualClock clock_;
  ScopedClock useClock_{clock_};
  ScriptedDialogs dialogs_;
  ScopedDialogs useDialogs_{dialogs_};
  // Declared before core_ and window_, which are destroyed first, so the server stops while its
  // peer, clock and dialogs still exist.
  peers::UpstreamPeer network_;
  app::ServerCore core_;
  TFrmMain window_{core_};
  std::vector<OperatorWindow> opened_;
};

TEST_F(OperatorMenusTest, EveryItemReachesItsCommand) {
  struct Menu {
    const char* name;
    QList<QAction*> top;
    std::span<const MenuEntry> entries;
  };
  const Menu menus[] = {{"main menu", window_.menuBar()->actions(), MainMenuEntries()},
                        {"pop-up menu", window_.PopupMenu1->actions(), PopupMenuEntries()}};
  for (const Menu& menu : menus) {
    for (const MenuEntry& entry : menu.entries) {
      // Entries without a command are skipped; every other entry must exist in its menu.
      if (!entry.command) continue;
      const app::MenuCommandLine& line = app::MenuCommandOf(*entry.command);
      SCOPED_TRACE(std::string(menu.name) + ": " + std::string(entry.submenu) + " > " +
                   std::string(entry.caption) + " (" + std::string(line.handler) + ")");
      QAction* item = FindMenuAction(menu.top, entry.submenu, entry.caption);
      ASSERT_NE(item, nullptr);
      // A hidden entry is still triggered, so its command is checked even though the operator
      // cannot see it.
      EXPECT_EQ(item->isVisible(), !entry.hidden);
      expectReachesItsCommand(*item, line);
    }
  }
}

}  // namespace
}  // namespace kovo::window
