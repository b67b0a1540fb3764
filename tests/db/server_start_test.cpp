// The server's start-up and shut-down without a window: the order of the steps, the two
// degraded ends, the numbering flag, and what the close releases.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "platform/clock.h"
#include "platform/text.h"
#include "server/app/server_core.h"
#include "server/core/busy_flags.h"
#include "server/logging/server_log.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_database.h"

namespace kovo::app {
namespace {

QCoreApplication& application() {
  static int argc = 1;
  static char name[] = "server_start_test";
  static char* argv[] = {name, nullptr};
  static auto* app = new QCoreApplication(argc, argv);  // lives until the process ends
  return *app;
}

class RecordingScreen final : public ServerScreen {
 public:
  std::vector<std::string> calls;
  std::string caption;
  std::function<bool()> settingsWindow = [] { return false; };
  std::function<void()> onBankGrid = [] {};
  int users = 0;

  bool RunDatabaseSettings() override {
    calls.push_back("RunDatabaseSettings");
    return settingsWindow();
  }
  void HideLoginPanel() override { calls.push_back("HideLoginPanel"); }
  void ShowCaption(const std::string& text) override {
    calls.push_back("ShowCaption");
    caption = text;
  }
  void ShowBankGridHeadings() override {
    calls.push_back("ShowBankGridHeadings");
    onBankGrid();
  }
  void ShowBankStat() override { calls.push_back("ShowBankStat"); }
  void ShowStatusPanel(int index, const std::string& text) override {
    calls.push_back("ShowStatusPanel " + std::to_string(index) + " " + text);
  }
  void Minimise() override { calls.push_back("Minimise"); }
  int ConnectedUserCount() const override { return users; }
};

const std::vector<std::string> kFullStartCalls = {"HideLoginPanel",
                                                  "ShowCaption",
                                                  "ShowBankGridHeadings",
                                                  "ShowBankStat",
                                                  "ShowStatusPanel 0 TKVSERVER",
                                                  "Minimise"};

class ServerStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    application();
    clock_.set(QDateTime(QDate(2024, 3, 5), QTime(9, 0, 0)));
    useDatabase(database_.settings().port);
  }

  void useDatabase(const std::string& port) {
    const db::Settings& settings = database_.settings();
    folder_.writeDatabaseSection({{"HOST", settings.host},
                                  {"PORT", port},
                                  {"NAME", settings.database},
                                  {"USER", settings.user},
                                  {"PASSWORD", ""}});
  }

  void insertConfigRow(const std::string& transport = "20043") {
    database_.connection().exec(
        "INSERT INTO config (SERVERIP, NORVAID, TRANSPORT, RECVPORT, TRANSTIME, RECVTIME, OPT, "
        "UP_TRANSPORT) VALUES ('10.0.0.9', 'KOVO01', '" +
        transport + "', '20044', '083000', '000000', " +
        database_.connection().quote("하로빈"_cp949) + ", '20005')");
  }

  std::string logText() const {
    std::ifstream file(folder_.path() + "/Log/Log20240305.Txt", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }

  std::string lastLogLine() const {
    std::string text = logText();
    if (text.ends_with("\r\n")) text.resize(text.size() - 2);
    const auto start = text.rfind("\r\n");
    return start == std::string::npos ? text : text.substr(start + 2);
  }

  TestDatabase database_;
  TestConfigFolder folder_;
  ManualClock clock_;
  ScopedClock useClock_{clock_};
  ScriptedDialogs dialogs_;
  ScopedDialogs useDialogs_{dialogs_};
  RecordingScreen screen_;
};

TEST_F(ServerStartTest, FullStartRunsEveryStepInOrder) {
  insertConfigRow();
  ServerCore core;
  core.settings().gbSmsID = "OLD";
  core.Start(screen_);

  EXPECT_EQ(core.state(), ServerCore::State::kRunning);
  EXPECT_EQ(core.failedStep(), 0);
  EXPECT_EQ(screen_.calls, kFullStartCalls);
  EXPECT_TRUE(dialogs_.texts().empty());
  EXPECT_EQ(screen_.caption,
            "KovoServer V3.1 - 하로빈 주식회사 실시간 전자 결제 시스템(서버)  [ KOVO01 ] "_cp949);
  EXPECT_EQ(core.settings().gbCaption, screen_.caption);

  const ServerConfig& config = core.config();
  EXPECT_EQ(config.NorvaID, "KOVO01");
  EXPECT_EQ(config.ServerIP, "10.0.0.9");
  EXPECT_EQ(config.Transport, 20043);
  EXPECT_EQ(config.RecvPort, 20044);
  EXPECT_EQ(config.Up_TransPort, 20005);
  EXPECT_EQ(config.Opt, "하로빈"_cp949);
  EXPECT_EQ(config.TransTime, "083000");
  EXPECT_EQ(config.RecvTime, "000000");

  EXPECT_EQ(core.settings().gbExePath, folder_.path() + "/");
  EXPECT_EQ(core.settings().gbToday, "20240305");
  EXPECT_EQ(core.settingsFilePath(), folder_.configIniPath());
  EXPECT_EQ(core.settings().gbSmsID, "");
  EXPECT_TRUE(gbDescLock.IsFree());
  EXPECT_TRUE(core.database().Mydb1().connected());
  EXPECT_TRUE(core.Timer1.isActive());
  EXPECT_FALSE(core.ClientMsgTimer.isActive());  // CLIENT_NOTI_TIME 0
  EXPECT_EQ(logText(), std::string("[ 2024:03:05 09:00:00 ][") + logging::kStartBanner + "]\r\n");
}

TEST_F(ServerStartTest, EmptyConfigTableShowsTheMessageAndStartUpGoesOn) {
  ServerCore core;
  core.Start(screen_);

  EXPECT_EQ(dialogs_.texts(),
            std::vector<std::string>{
                "환경설정이 되어 있지 않습니다.\r\n환경설정을 하신후 재시작 하십시요."_cp949});
  EXPECT_EQ(core.state(), ServerCore::State::kRunning);
  std::vector<std::string> withoutCaption = kFullStartCalls;
  std::erase(withoutCaption, "ShowCaption");
  EXPECT_EQ(screen_.calls, withoutCaption);
  EXPECT_EQ(core.settings().gbCaption, "");
  EXPECT_EQ(core.config().Up_TransPort, 20001);  // built-in link settings
  EXPECT_EQ(core.config().Transport, 20043);
  EXPECT_EQ(core.config().RecvPort, 0);
}

TEST_F(ServerStartTest, RefusedConnectionOffersTheSettingsWindow) {
  useDatabase("1");  // nothing listens there
  const std::string refused =
      "데이타 베이스에 연결 되지 않습니다. 환경설정 확인후 프로그램을 재 시작하세요."_cp949;

  {  // The window is cancelled: start-up ends with nothing started.
    ServerCore core;
    core.Start(screen_);
    EXPECT_EQ(screen_.calls, std::vector<std::string>{"RunDatabaseSettings"});
    EXPECT_EQ(dialogs_.texts(), std::vector<std::string>{refused});
    EXPECT_EQ(core.state(), ServerCore::State::kStartEnded);
    EXPECT_EQ(core.failedStep(), 2);
    EXPECT_FALSE(core.Timer1.isActive());
    EXPECT_TRUE(gbDescLock.IsFree());
    EXPECT_EQ(core.settings().gbExePath, "");
    EXPECT_FALSE(std::filesystem::exists(folder_.path() + "/Log"));
    core.ShutDown();  // a close after the refusal releases what little there is
    EXPECT_EQ(core.state(), ServerCore::State::kClosed);
  }

  {  // The window saved settings that connect: start-up goes on with that connection.
    insertConfigRow();
    screen_.calls.clear();
    dialogs_.clear();
    ServerCore core;
    screen_.settingsWindow = [&] {
      core.database().Mydb1().setSettings(database_.settings());
      core.database().Mydb1().connect();
      return true;
    };
    core.Start(screen_);
    EXPECT_EQ(core.state(), ServerCore::State::kRunning);
    EXPECT_EQ(screen_.calls.front(), "RunDatabaseSettings");
    EXPECT_EQ(screen_.calls.size(), kFullStartCalls.size() + 1);
  }
}

TEST_F(ServerStartTest, AnErrorInALaterStepEndsStartUpThereAndFreesNumbering) {
  struct Case {
    std::string setup;
    std::string shownText;  // part of the box's text
  };
  const Case cases[] = {
      {"DROP TABLE config", "doesn't exist"},
      {"UPDATE config SET TRANSPORT = 'abc'", "'abc' is not a valid integer value"},
  };
  for (const Case& c : cases) {
    TestDatabase database;
    const db::Settings& settings = database.settings();
    folder_.writeDatabaseSection({{"HOST", settings.host},
                                  {"PORT", settings.port},
                                  {"NAME", settings.database},
                                  {"USER", settings.user}});
    database.connection().exec("INSERT INTO config (NORVAID, TRANSPORT) VALUES ('K', '1')");
    database.connection().exec(c.setup);
    std::filesystem::remove_all(folder_.path() + "/Log");
    screen_.calls.clear();
    dialogs_.clear();

    ServerCore core;
    core.Start(screen_);
    EXPECT_EQ(core.state(), ServerCore::State::kStartEnded) << c.setup;
    EXPECT_EQ(core.failedStep(), 8);
    ASSERT_EQ(dialogs_.texts().size(), 1u);
    EXPECT_NE(dialogs_.texts()[0].find(c.shownText), std::string::npos) << dialogs_.texts()[0];
    EXPECT_EQ(screen_.calls, std::vector<std::string>{"HideLoginPanel"});
    EXPECT_TRUE(gbDescLock.IsFree()) << "taken at step 4, must be freed on the early end";
    EXPECT_FALSE(core.Timer1.isActive());
    EXPECT_EQ(lastLogLine(), std::string("[ 2024:03:05 09:00:00 ][") + logging::kStartBanner +
                                 "]");  // steps before the failing one stay done
  }
}

TEST_F(ServerStartTest, NumberingIsBusyWhileBanksAreMade) {
  insertConfigRow();
  ServerCore core;
  bool freeDuringBankGrid = true;
  screen_.onBankGrid = [&] { freeDuringBankGrid = gbDescLock.IsFree(); };
  core.Start(screen_);
  EXPECT_FALSE(freeDuringBankGrid);
  EXPECT_TRUE(gbDescLock.IsFree());
}

TEST_F(ServerStartTest, ShutDownReleasesEverythingOnceAndLogsTheEndBanner) {
  insertConfigRow();
  ServerCore core;
  core.Start(screen_);
  ASSERT_TRUE(core.running());
  core.RecvList.push_back(std::string(300, 'R'));
  core.ClientAlertList.push_back("0110100kim");
  core.sendQueue().Append(std::string(300, 'S'));
  core.chkAliveTimer.start();

  clock_.set(QDateTime(QDate(2024, 3, 5), QTime(18, 30, 0)));
  core.ShutDown();
  EXPECT_EQ(core.state(), ServerCore::State::kClosed);
  EXPECT_EQ(lastLogLine(), std::string("[ 2024:03:05 18:30:00 ][") + logging::kEndBanner + "]");
  EXPECT_TRUE(core.RecvList.empty());
  EXPECT_TRUE(core.ClientAlertList.empty());
  EXPECT_TRUE(core.sendQueue().empty());
  EXPECT_TRUE(core.BankList.empty());
  EXPECT_FALSE(core.database().Mydb1().connected());
  EXPECT_FALSE(core.database().MybackupDB().connected());
  for (const QTimer* timer : {&core.Timer1, &core.SendTimer, &core.chkAliveTimer,
                              &core.ClientMsgTimer, &core.AutoSendTimer}) {
    EXPECT_FALSE(timer->isActive());
  }

  const std::string logged = logText();
  core.ShutDown();
  EXPECT_EQ(logText(), logged);
}

}  // namespace
}  // namespace kovo::app
