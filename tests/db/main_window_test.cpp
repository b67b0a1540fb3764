// The main window over a real database, offscreen: what start-up shows, the links' state on the
// controls, the settings window on a refused connection, the close questions, and a settings
// save that connects.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "platform/clock.h"
#include "platform/text.h"
#include "server/app/operator_commands.h"
#include "server/app/operator_windows.h"
#include "server/logging/server_log.h"
#include "server/program/server_front.h"
#include "server/protocol/message.h"
#include "server/window/bank_grid.h"
#include "server/window/database_settings_window.h"
#include "server/window/main_window.h"
#include "tests/peers/client_peer.h"
#include "tests/peers/network_answering.h"
#include "tests/peers/upstream_delivery.h"
#include "tests/peers/upstream_peer.h"
#include "tests/support/free_ports.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_application.h"
#include "tests/support/test_database.h"

namespace kovo::window {
namespace {

// Each test gets a real test database, a config folder whose database section points at it, a
// manual clock fixed at 2024-03-05 09:00:00, and scripted message boxes. The config row puts
// upstreamPort_ in TRANSPORT, recvPort_ in RECVPORT and clientPort_ in UP_TRANSPORT, and the peers
// below connect to those same ports.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestGuiApplication();
    // A fixed time makes the log timestamps and the status-bar clock text exact.
    clock_.set(QDateTime(QDate(2024, 3, 5), QTime(9, 0, 0)));
    // Points config.ini at the working database. Tests that need a refused connection call
    // writeConfig("1") again, which overwrites this section.
    writeConfig(database_.settings().port);
    database_.connection().exec(
        "INSERT INTO config (SERVERIP, NORVAID, TRANSPORT, RECVPORT, UP_TRANSPORT) VALUES "
        "('127.0.0.1', 'KOVO01', '" +
        std::to_string(upstreamPort_) + "', '" + std::to_string(recvPort_) + "', '" +
        std::to_string(clientPort_) + "')");
  }

  // Writes the database section with the test database's host, name and user, the given port and
  // an empty password.
  void writeConfig(const std::string& port) {
    const db::Settings& settings = database_.settings();
    folder_.writeDatabaseSection({{"HOST", settings.host},
                                  {"PORT", port},
                                  {"NAME", settings.database},
                                  {"USER", settings.user},
                                  {"PASSWORD", ""}});
  }

  // Member initializers run before SetUp, so the comma expression makes sure the application
  // exists before FreePorts runs. The three port members below depend on ports_ being declared
  // first.
  const std::vector<quint16> ports_ = (TestGuiApplication(), FreePorts(3));
  const quint16 recvPort_ = ports_.at(0);
  const quint16 clientPort_ = ports_.at(1);
  const quint16 upstreamPort_ = ports_.at(2);
  TestDatabase database_;
  TestConfigFolder folder_;
  ManualClock clock_;
  // Declared after the clock and the dialogs they install. Members are destroyed in reverse order,
  // so each override is removed before its target goes away.
  ScopedClock useClock_{clock_};
  ScriptedDialogs dialogs_;
  ScopedDialogs useDialogs_{dialogs_};
};

// A successful start-up leaves the window minimized. The title carries the config row's NORVAID in
// brackets, and the grid holds only its heading row, with columns 4 and 5 hidden. The log memo
// opens with the banner and then the database line, both stamped with the fixed clock.
TEST_F(MainWindowTest, StartUpShowsCaptionGridStatusAndLog) {
  app::ServerCore core;
  TFrmMain window(core);
  window.FormCreate();

  EXPECT_EQ(text::fromQString(window.windowTitle()),
            "KovoServer V3.1 - 하로빈 주식회사 실시간 전자 결제 시스템(서버)  [ KOVO01 ] "_cp949);
  ASSERT_EQ(window.sgBankStat->rowCount(), 1);  // no bank records yet
  EXPECT_EQ(window.sgBankStat->columnCount(), kBankGridColumns);
  const std::vector<std::string> headings = {
      BankGridCell(*window.sgBankStat, 0, 0), BankGridCell(*window.sgBankStat, 0, 1),
      BankGridCell(*window.sgBankStat, 0, 2), BankGridCell(*window.sgBankStat, 0, 3)};
  EXPECT_EQ(headings, (std::vector<std::string>{"거래은행"_cp949, "수신자ID"_cp949,
                                                "업체코드"_cp949, "개시여부"_cp949}));
  // Columns 4 and 5 exist in kBankGridColumns but are not shown.
  EXPECT_TRUE(window.sgBankStat->isColumnHidden(4));
  EXPECT_TRUE(window.sgBankStat->isColumnHidden(5));
  EXPECT_EQ(window.statusPanelText(0), "TKVSERVER");
  EXPECT_TRUE(window.windowState() & Qt::WindowMinimized);
  // The banner first, then the database the server works on.
  const std::string memo = window.Memo1->toPlainText().toStdString();
  EXPECT_TRUE(memo.starts_with(std::string("[ 2024:03:05 09:00:00 ][") + logging::kStartBanner +
                               "]\n[ 2024:03:05 09:00:00 ][Database connected : "))
      << memo;
  EXPECT_EQ(text::fromQString(window.btn_AppClose->text()), "종    료"_cp949);
  // The SMS label waits, hidden, for an SMS login answer.
  EXPECT_TRUE(window.lb_SMS->isHidden());
  window.ShowSmsMember(true);
  EXPECT_FALSE(window.lb_SMS->isHidden());
  EXPECT_EQ(text::fromQString(window.lb_SMS->text()), "★ SMS 가입업체 ★"_cp949);
  window.ShowSmsMember(false);
  EXPECT_TRUE(window.lb_SMS->isHidden());
}

// Converts a label's text through text::fromQString, so it can be compared with the _cp949
// literals.
std::string Qs(const QLabel* label) { return text::fromQString(label->text()); }

// One bank row gives the send link one open message to send. Each link is then checked on its own
// controls: counters and state labels for send and receive, and the user list and drop button for
// clients.
TEST_F(MainWindowTest, TheLinksAndTheClockShowOnTheControls) {
  database_.connection().exec(
      "INSERT INTO bank (BANKID, BankName, FIRMID, RECVID, TR_GUBUNCODE) VALUES "
      "('20', 'WOORI', 'FIRM0001', 'RECV000020', 'N')");
  // Listening before FormCreate lets the send link connect as soon as the server starts.
  peers::UpstreamPeer network;
  ASSERT_TRUE(network.Listen(upstreamPort_));
  app::ServerCore core;
  TFrmMain window(core);
  window.FormCreate();
  ASSERT_TRUE(window.core().running());

  // Send link: the bank's open message goes out and is acknowledged.
  ASSERT_TRUE(QTest::qWaitFor([&] { return Qs(window.lbSndCnt) == "1"; }, 5000));
  EXPECT_EQ(Qs(window.lbSndWaitCnt), "0");
  EXPECT_EQ(Qs(window.lbSndStat), "정상송신"_cp949);
  EXPECT_TRUE(QTest::qWaitFor([&] { return network.received().size() == 1; }, 5000));

  // Receive link: a delivered message is counted and answered on the receive panel.
  protocol::Message notice;
  notice.setService("QX2");
  notice.setMessageCode(9000880);
  notice.setResponseCode("0000");
  peers::UpstreamDelivery delivery;
  // A message with code 9000880 and response '0000' delivered to the receive port; the receive
  // counter must go to 1.
  delivery.Deliver("127.0.0.1", recvPort_, {{notice.bytes()}});
  ASSERT_TRUE(QTest::qWaitFor([&] { return delivery.done(); }, 5000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Qs(window.lbRcvCnt) == "1"; }, 5000));
  EXPECT_EQ(Qs(window.lbRcvStat), "정상처리"_cp949);
  EXPECT_TRUE(window.Memo2->toPlainText().contains(
      text::toQString("업체서버 <------ NORVA-SERVER : 전문수신"_cp949)));

  // Client link: the user appears selected in cb_UserList, and the operator's button drops it.
  peers::ClientPeer user;
  user.ConnectTo("127.0.0.1", clientPort_);
  ASSERT_TRUE(QTest::qWaitFor([&] { return user.connected(); }, 5000));
  user.Login("kim", '0');
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.cb_UserList->count() == 1; }, 5000));
  EXPECT_EQ(window.cb_UserList->currentText(), QStringLiteral("kim"));
  EXPECT_EQ(text::fromQString(window.btn_killUser->text()), "사용자 접속 해제"_cp949);
  // Clicking drops the selected user: the peer sees its socket closed, and both the combo box and
  // the link's person list become empty.
  QTest::mouseClick(window.btn_killUser, Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([&] { return user.closed(); }, 5000));
  EXPECT_EQ(window.cb_UserList->count(), 0);
  EXPECT_TRUE(window.core().clientLink().PersonList().empty());

  // The daily clock: the time in status panel 1, and a socket log over 1000 lines cleared.
  window.ShowStatusPanel(1, "");
  // 1001 lines is one over the 1000-line limit, so the timer tick clears the socket log.
  for (int line = 0; line < 1001; ++line) window.Memo2->appendPlainText(QStringLiteral("x"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window.statusPanelText(1).empty(); }, 3000));
  // 09:00 on the fixed clock, shown in the panel's date format with AM.
  EXPECT_EQ(window.statusPanelText(1), "2024년 03월 05일 09:00:00 AM"_cp949);
  EXPECT_TRUE(window.Memo2->toPlainText().isEmpty());
}

// The network answers the business open start-up sends: the bank shows open on the grid.
TEST_F(MainWindowTest, TheOpenAnswerShowsTheBankOpenOnTheGrid) {
  database_.connection().exec(
      "INSERT INTO bank (BANKID, BankName, FIRMID, RECVID, TR_GUBUNCODE) VALUES "
      "('20', 'WOORI', 'FIRM0001', 'RECV000020', 'N')");
  peers::UpstreamPeer network;
  ASSERT_TRUE(network.Listen(upstreamPort_));
  peers::NetworkAnswering answering(network, "127.0.0.1", recvPort_);
  app::ServerCore core;
  TFrmMain window(core);
  window.FormCreate();
  ASSERT_TRUE(window.core().running());
  EXPECT_EQ(BankGridCell(*window.sgBankStat, 1, 3), "미개시"_cp949);

  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return BankGridCell(*window.sgBankStat, 1, 3) == "개시완료"_cp949; }, 5000));
  EXPECT_EQ(answering.delivered(), 1);
  EXPECT_EQ(QueryRows(database_.connection(), "SELECT BANKID, FIRMID, OPENSTAT FROM startcms"),
            std::vector<std::string>{"20|FIRM0001|Y"});
}

TEST_F(MainWindowTest, RefusedConnectionShowsTheSettingsWindowAndCancelledEndsStartUp) {
  // Overwrites the port written in SetUp, so the first connection attempt is refused.
  writeConfig("1");  // nothing listens there
  app::ServerCore core;
  TFrmMain window(core);
  QString shownWindow;
  bool modal = false;
  // A zero-delay timer fires only once an event loop runs. Here that is the settings window's
  // modal loop inside FormCreate, so the lambda finds the window as the active modal widget.
  QTimer::singleShot(0, [&] {
    auto* settings = qobject_cast<Tfrm_databasecfg*>(QApplication::activeModalWidget());
    if (settings == nullptr) return;
    shownWindow = settings->windowTitle();
    // While open, the window must be modal, parented to the main window, and held in
    // frm_databasecfg. After it closes, that pointer is null.
    modal = settings->isModal() && settings->parentWidget() == &window &&
            window.frm_databasecfg == settings;
    // Every field is filled from config.ini, so Close asks nothing.
    QTest::mouseClick(settings->btn_close, Qt::LeftButton);
  });
  window.FormCreate();

  EXPECT_EQ(text::fromQString(shownWindow), "데이터베이스 설정"_cp949);
  EXPECT_TRUE(modal);
  EXPECT_EQ(window.frm_databasecfg, nullptr);
  EXPECT_EQ(
      dialogs_.texts(),
      std::vector<std::string>{
          "데이타 베이스에 연결 되지 않습니다. 환경설정 확인후 프로그램을 재 시작하세요."_cp949});
  // Closing the settings window ends start-up. The window stays unminimized, status panel 0 stays
  // empty, and one box asks for a restart.
  EXPECT_EQ(window.core().state(), app::ServerCore::State::kStartEnded);
  EXPECT_FALSE(window.windowState() & Qt::WindowMinimized);
  EXPECT_EQ(window.statusPanelText(0), "");
}

// A close requested while the settings window is open is held: the state stays kStarting and the
// closed signal has not fired when FormCreate returns. It fires only afterwards, once start-up has
// ended.
TEST_F(MainWindowTest, ASignalDuringStartUpClosesOnlyOnceStartUpHasEnded) {
  writeConfig("1");
  app::ServerCore core;
  TFrmMain window(core);
  bool closedSignal = false;
  QObject::connect(&window, &TFrmMain::closed, [&] { closedSignal = true; });
  app::ServerCore::State stateWhileAsked = app::ServerCore::State::kCreated;
  QTimer::singleShot(0, [&] {
    auto* settings = qobject_cast<Tfrm_databasecfg*>(QApplication::activeModalWidget());
    if (settings == nullptr) return;
    window.CloseConfirmed();  // SIGTERM while the settings window is open
    stateWhileAsked = window.core().state();
    QTest::mouseClick(settings->btn_close, Qt::LeftButton);
  });
  window.FormCreate();
  EXPECT_EQ(stateWhileAsked, app::ServerCore::State::kStarting);
  EXPECT_FALSE(closedSignal);
  EXPECT_TRUE(QTest::qWaitFor([&] { return closedSignal; }, 5000));
  EXPECT_EQ(window.core().state(), app::ServerCore::State::kClosed);
}

// Headless, the settings window counts as cancelled without being shown. The restart box is still
// recorded, start-up stops at step 2, and the window never becomes visible.
TEST_F(MainWindowTest, HeadlessStartTakesTheSettingsWindowAsCancelled) {
  writeConfig("1");
  app::ServerCore core;
  TFrmMain window(core);
  window.setHeadless(true);
  window.FormCreate();
  EXPECT_EQ(dialogs_.texts().size(), 1u);
  EXPECT_EQ(window.core().failedStep(), 2);
  EXPECT_FALSE(window.isVisible());
}

// The first question is always asked. The second is asked only when a user is listed. No to either
// keeps the server running, with the database connected and Timer1 active. Yes to every question
// closes the window, emits closed and disconnects.
TEST_F(MainWindowTest, ClosingAsksOnceOrTwiceAndNoKeepsTheServerRunning) {
  const std::string first = "프로그램을 종료 하시겠습니까?"_cp949;
  const std::string second = "연결된 사용자의 모든 작업이 중지됩니다. 종료 하시겠습니까?"_cp949;
  struct Case {
    bool userListed;
    std::vector<DialogAnswer> answers;
    std::vector<std::string> questions;
    bool closes;
  };
  const Case cases[] = {
      {false, {DialogAnswer::kNo}, {first}, false},
      {false, {DialogAnswer::kYes}, {first}, true},
      {true, {DialogAnswer::kNo}, {first}, false},
      {true, {DialogAnswer::kYes, DialogAnswer::kNo}, {first, second}, false},
      {true, {DialogAnswer::kYes, DialogAnswer::kYes}, {first, second}, true},
  };
  for (const Case& c : cases) {
    app::ServerCore core;
    TFrmMain window(core);
    window.FormCreate();
    window.show();
    // Lists a user in the window's user list without any client connection, which is enough to
    // trigger the second question.
    if (c.userListed) window.userList().SetUsers({"kim"});
    bool closedSignal = false;
    QObject::connect(&window, &TFrmMain::closed, [&] { closedSignal = true; });
    dialogs_.clear();
    // Answers are consumed in queue order, one per message box.
    for (DialogAnswer answer : c.answers) dialogs_.queueAnswer(answer);

    QTest::mouseClick(window.btn_AppClose, Qt::LeftButton);

    EXPECT_EQ(dialogs_.texts(), c.questions);
    // Every question box shares the same title and Yes/No buttons.
    for (const DialogRequest& shown : dialogs_.shown()) {
      EXPECT_EQ(shown.title, "프로그램종료"_cp949);
      EXPECT_EQ(shown.buttons, DialogButtons::kYesNo);
    }
    EXPECT_EQ(closedSignal, c.closes);
    EXPECT_EQ(window.isVisible(), !c.closes);
    EXPECT_EQ(window.core().state(),
              c.closes ? app::ServerCore::State::kClosed : app::ServerCore::State::kRunning);
    EXPECT_EQ(window.core().database().Mydb1().connected(), !c.closes);
    EXPECT_EQ(window.core().Timer1.isActive(), !c.closes);
  }
}

// CloseConfirmed skips both questions, even on a hidden headless window, and still emits closed.
TEST_F(MainWindowTest, ConfirmedCloseAsksNothingAlsoWhenHidden) {
  app::ServerCore core;
  TFrmMain window(core);
  window.setHeadless(true);
  window.FormCreate();
  bool closedSignal = false;
  QObject::connect(&window, &TFrmMain::closed, [&] { closedSignal = true; });
  dialogs_.clear();
  window.CloseConfirmed();
  EXPECT_TRUE(dialogs_.texts().empty());
  EXPECT_TRUE(closedSignal);
  EXPECT_EQ(window.core().state(), app::ServerCore::State::kClosed);
}

// Mydb1 starts unconnected, and config.ini still points at port 1. The form's fields are set to
// the test database, so saving connects Mydb1 with the form's values, shows the done box and
// closes the form with kResultOk.
TEST_F(MainWindowTest, SettingsSaveThatConnectsEndsWithOk) {
  writeConfig("1");
  db::Connection Mydb1;
  Tfrm_databasecfg settings(Mydb1);
  const db::Settings& target = database_.settings();
  settings.edt_databasename->setText(QString::fromStdString(target.database));
  settings.edt_port->setText(QString::fromStdString(target.port));
  settings.edt_Host->setText(QString::fromStdString(target.host));
  settings.edt_User->setText(QString::fromStdString(target.user));
  settings.edt_Password->clear();
  // QDialog::open shows the form window-modal and returns at once, so the click below can run.
  settings.open();
  QTest::mouseClick(settings.btn_save, Qt::LeftButton);

  EXPECT_EQ(
      dialogs_.texts(),
      std::vector<std::string>{
          "데이타베이스 환경설정이 완료 되었습니다.\r\n서버 프로그램을 재시작해야 합니다."_cp949});
  EXPECT_EQ(settings.result(), Tfrm_databasecfg::kResultOk);
  EXPECT_FALSE(settings.isVisible());
  ASSERT_TRUE(Mydb1.connected());
  EXPECT_EQ(Mydb1.settings().database, target.database);
  EXPECT_EQ(Mydb1.settings().port, target.port);
}

// Every operator window of the menus is joined to the main window the program makes: chosen
// on a started server (and, for those behind the login, once it has passed), each opens.
TEST_F(MainWindowTest, EveryOperatorWindowOfTheMenusOpensInTheProgramsWindow) {
  app::ServerCore core;
  // With desktop true, the program front builds the main window; the panel is reached through it.
  program::ServerFront front(core, /*desktop=*/true);
  TFrmMain& main = *front.mainWindow();
  main.FormCreate();
  ASSERT_TRUE(core.running());
  app::OperatorPanel& panel = main.operatorPanel();

  const std::pair<app::MenuCommand, app::OperatorWindow> items[] = {
      {app::MenuCommand::kNetworkConfig, app::OperatorWindow::kNetworkConfig},
      {app::MenuCommand::kTradeBanks, app::OperatorWindow::kTradeBanks},
      {app::MenuCommand::kPayees, app::OperatorWindow::kPayees},
      {app::MenuCommand::kUsers, app::OperatorWindow::kUsers},
      {app::MenuCommand::kOptions, app::OperatorWindow::kOptions},
      {app::MenuCommand::kBankCodes, app::OperatorWindow::kBankCodes},
      {app::MenuCommand::kFailureCodes, app::OperatorWindow::kFailureCodes},
      {app::MenuCommand::kSecurityCards, app::OperatorWindow::kSecurityCards},
      {app::MenuCommand::kDeleteByDate, app::OperatorWindow::kDeleteByDate},
      {app::MenuCommand::kTableMaintenance, app::OperatorWindow::kTableMaintenance},
      {app::MenuCommand::kBackup, app::OperatorWindow::kBackup},
      {app::MenuCommand::kRestore, app::OperatorWindow::kRestore},
      {app::MenuCommand::kDatabaseKind, app::OperatorWindow::kDatabaseKind},
  };
  // Fails to compile unless the list has one item for each operator window.
  static_assert(std::size(items) == app::kOperatorWindowCount);
  for (const auto& [command, kind] : items) {
    // The window (or the box a window shows when it cannot open) is closed as soon as it is up.
    int modals = 0;
    const std::size_t boxes = dialogs_.texts().size();
    // Polls every 20 ms and closes whatever modal widget is up, counting it: a QDialog is
    // rejected, any other widget closed. This lets Choose and OpenLoginActionWindow return even if
    // they block in a modal loop.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&modals] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        ++modals;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
          dialog->reject();
        else
          modal->close();
      }
    });
    closer.start(20);
    panel.Choose(command);
    panel.OpenLoginActionWindow();  // as a passed login would; nothing for items without one
    closer.stop();
    const std::string className(app::OperatorWindowClass(kind));
    // The window's class name appearing in the log memo counts as a failure for that item.
    EXPECT_FALSE(main.Memo1->toPlainText().contains(QString::fromStdString(className)))
        << className << ": " << main.Memo1->toPlainText().toStdString();
    // Only a box shown during this item counts; otherwise box is empty.
    const std::string box = dialogs_.texts().size() > boxes ? dialogs_.texts().back() : "";
    if (kind == app::OperatorWindow::kBackup) {
      // The test server has no backup database: the window's own refusal shows it was reached.
      EXPECT_EQ(box, "백업 데이타베이스 설정을 왁인하세요"_cp949);
    } else {
      EXPECT_GE(modals, 1) << className << " " << box;
    }
    // Reset so that a login action set by this item is not carried into the next item's
    // OpenLoginActionWindow call.
    panel.LoginAction = 0;
  }
}

}  // namespace
}  // namespace kovo::window
