// The main window over a real database, offscreen: what start-up shows, the settings window on
// a refused connection, the close questions, and a settings save that connects.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "platform/clock.h"
#include "platform/text.h"
#include "server/logging/server_log.h"
#include "server/window/bank_grid.h"
#include "server/window/database_settings_window.h"
#include "server/window/main_window.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_database.h"

namespace kovo::window {
namespace {

QApplication& application() {
  static int argc = 1;
  static char name[] = "main_window_test";
  static char* argv[] = {name, nullptr};
  static auto* app = new QApplication(argc, argv);  // lives until the process ends
  return *app;
}

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    application();
    clock_.set(QDateTime(QDate(2024, 3, 5), QTime(9, 0, 0)));
    writeConfig(database_.settings().port);
    database_.connection().exec(
        "INSERT INTO config (SERVERIP, NORVAID, TRANSPORT, RECVPORT, UP_TRANSPORT) VALUES "
        "('10.0.0.9', 'KOVO01', '20043', '20044', '20005')");
  }

  void writeConfig(const std::string& port) {
    const db::Settings& settings = database_.settings();
    folder_.writeDatabaseSection({{"HOST", settings.host},
                                  {"PORT", port},
                                  {"NAME", settings.database},
                                  {"USER", settings.user},
                                  {"PASSWORD", ""}});
  }

  TestDatabase database_;
  TestConfigFolder folder_;
  ManualClock clock_;
  ScopedClock useClock_{clock_};
  ScriptedDialogs dialogs_;
  ScopedDialogs useDialogs_{dialogs_};
};

TEST_F(MainWindowTest, StartUpShowsCaptionGridStatusAndLog) {
  TFrmMain window;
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
  EXPECT_TRUE(window.sgBankStat->isColumnHidden(4));
  EXPECT_TRUE(window.sgBankStat->isColumnHidden(5));
  EXPECT_EQ(window.statusPanelText(0), "TKVSERVER");
  EXPECT_TRUE(window.windowState() & Qt::WindowMinimized);
  EXPECT_EQ(window.Memo1->toPlainText().toStdString(),
            std::string("[ 2024:03:05 09:00:00 ][") + logging::kStartBanner + "]");
  EXPECT_EQ(text::fromQString(window.btn_AppClose->text()), "종    료"_cp949);
}

TEST_F(MainWindowTest, RefusedConnectionShowsTheSettingsWindowAndCancelledEndsStartUp) {
  writeConfig("1");  // nothing listens there
  TFrmMain window;
  QString shownWindow;
  bool modal = false;
  QTimer::singleShot(0, [&] {
    auto* settings = qobject_cast<Tfrm_databasecfg*>(QApplication::activeModalWidget());
    if (settings == nullptr) return;
    shownWindow = settings->windowTitle();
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
  EXPECT_EQ(window.core().state(), app::ServerCore::State::kStartEnded);
  EXPECT_FALSE(window.windowState() & Qt::WindowMinimized);
  EXPECT_EQ(window.statusPanelText(0), "");
}

TEST_F(MainWindowTest, ASignalDuringStartUpClosesOnlyOnceStartUpHasEnded) {
  writeConfig("1");
  TFrmMain window;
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

TEST_F(MainWindowTest, HeadlessStartTakesTheSettingsWindowAsCancelled) {
  writeConfig("1");
  TFrmMain window;
  window.setHeadless(true);
  window.FormCreate();
  EXPECT_EQ(dialogs_.texts().size(), 1u);
  EXPECT_EQ(window.core().failedStep(), 2);
  EXPECT_FALSE(window.isVisible());
}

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
    TFrmMain window;
    window.FormCreate();
    window.show();
    if (c.userListed) window.cb_UserList->addItem(QStringLiteral("kim"));
    bool closedSignal = false;
    QObject::connect(&window, &TFrmMain::closed, [&] { closedSignal = true; });
    dialogs_.clear();
    for (DialogAnswer answer : c.answers) dialogs_.queueAnswer(answer);

    QTest::mouseClick(window.btn_AppClose, Qt::LeftButton);

    EXPECT_EQ(dialogs_.texts(), c.questions);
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

TEST_F(MainWindowTest, ConfirmedCloseAsksNothingAlsoWhenHidden) {
  TFrmMain window;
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

}  // namespace
}  // namespace kovo::window
