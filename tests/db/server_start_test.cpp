// The server's start-up and shut-down without a window: the order of the steps and what each
// sets going, the degraded ends, the numbering flag, and what the close stops and releases.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTcpServer>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "platform/clock.h"
#include "platform/ini.h"
#include "platform/text.h"
#include "server/app/server_core.h"
#include "server/core/busy_flags.h"
#include "server/logging/server_log.h"
#include "server/protocol/message.h"
#include "tests/peers/client_peer.h"
#include "tests/peers/upstream_delivery.h"
#include "tests/support/free_ports.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_application.h"
#include "tests/support/test_database.h"
#include "tests/support/wait_for.h"

namespace kovo::app {
namespace {

// Records each screen call ServerCore makes as a string in `calls`, so a test can compare the
// exact order of start-up's screen steps; the public hooks (settingsWindow, waitsForDatabase,
// onBankGrid, users) let each test steer how start-up proceeds.
class RecordingScreen final : public ServerScreen {
 public:
  // Entries are method names, with the argument appended for ShowSmsMember and ShowStatusPanel, so
  // expected vectors such as kFullStartCalls must match that exact spelling.
  std::vector<std::string> calls;
  std::string caption;
  // The default returns false, which start-up takes as a cancelled settings window; a test that
  // wants start-up to go on after a refused connection replaces it with one that reconnects and
  // returns true.
  std::function<bool()> settingsWindow = [] { return false; };
  bool waitsForDatabase = false;  // a service's screen, with no settings window
  // Runs inside ShowBankGridHeadings, so a test can look at shared state, such as the numbering
  // flag, at the moment start-up reaches the bank grid.
  std::function<void()> onBankGrid = [] {};
  // Returned by ConnectedUserCount; no test here changes it, so it stays 0.
  int users = 0;

  // The call is recorded before the window result is asked for, so it appears in `calls` even when
  // the window is cancelled.
  bool RunDatabaseSettings() override {
    calls.push_back("RunDatabaseSettings");
    return settingsWindow();
  }
  bool WaitsForDatabase() const override { return waitsForDatabase; }
  void HideLoginPanel() override { calls.push_back("HideLoginPanel"); }
  // Keeps the last text so tests can compare it with settings().gbCaption and with the caption
  // that carries the SMS id.
  void ShowCaption(const std::string& text) override {
    calls.push_back("ShowCaption");
    caption = text;
  }
  void ShowSmsMember(bool member) override {
    calls.push_back(std::string("ShowSmsMember ") + (member ? "on" : "off"));
  }
  // Recording first and then running the hook means the hook sees the state at the point this step
  // is reached.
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

// The screen calls of an undisturbed start, in order; RunDatabaseSettings and ShowSmsMember are
// absent because a normal start makes neither. Other tests derive from it: ShowCaption is erased
// when table config is empty, and only the first four entries remain when step 13 fails.
const std::vector<std::string> kFullStartCalls = {"HideLoginPanel",
                                                  "ShowCaption",
                                                  "ShowBankGridHeadings",
                                                  "ShowBankStat",
                                                  "ShowStatusPanel 0 TKVSERVER",
                                                  "Minimise"};

// Each test gets its own database, config folder, manual clock and scripted dialogs that record
// message-box texts; start-up reads the clock for the daily log name and the banner times.
class ServerStartTest : public ::testing::Test {
 protected:
  // The core application must exist before any Qt object is used; useDatabase then points the INI
  // at the test database's real port.
  void SetUp() override {
    TestCoreApplication();
    clock_.set(QDateTime(QDate(2024, 3, 5), QTime(9, 0, 0)));
    useDatabase(database_.settings().port);
  }

  // Rewrites the INI's DATABASE section with the test database's host, name and user but the given
  // port, and an empty password; passing "1" points at a port where nothing listens, which is how
  // tests get a refused connection.
  void useDatabase(const std::string& port) {
    const db::Settings& settings = database_.settings();
    folder_.writeDatabaseSection({{"HOST", settings.host},
                                  {"PORT", port},
                                  {"NAME", settings.database},
                                  {"USER", settings.user},
                                  {"PASSWORD", ""}});
    // The network of these tests delivers from this machine, not from the config row's address.
    IniFile(folder_.configIniPath()).writeString("LIMITS", "RECV_ALLOW", "127.0.0.1");
  }

  // RECVPORT and UP_TRANSPORT take the fixture's free ports so both listeners can open; all
  // columns are stored as text, and start-up converts TRANSPORT to an integer (the default gives
  // Transport 20043). OPT is quoted through the connection because it holds CP949 bytes.
  void insertConfigRow(const std::string& transport = "20043") {
    database_.connection().exec(
        "INSERT INTO config (SERVERIP, NORVAID, TRANSPORT, RECVPORT, TRANSTIME, RECVTIME, OPT, "
        "UP_TRANSPORT) VALUES ('10.0.0.9', 'KOVO01', '" +
        transport + "', '" + std::to_string(recvPort_) + "', '083000', '000000', " +
        database_.connection().quote("하로빈"_cp949) + ", '" + std::to_string(clientPort_) + "')");
  }

  // A firm-banking bank: one record, one open message at start-up.
  void insertBankRow() {
    // After start-up this bank appears in BankList with its FIRMID, and start-up writes its
    // STARTCMS row for the day.
    database_.connection().exec(
        "INSERT INTO bank (BANKID, BankName, FIRMID, RECVID, TR_GUBUNCODE) VALUES "
        "('20', 'WOORI', 'FIRM0001', 'RECV000020', 'N')");
  }

  // Flattens each STARTCMS row to "BANKID|FIRMID|RECEIVEDATE|OPENSTAT", for example
  // "20|FIRM0001|20240305|N", so a whole table can be compared as one vector.
  std::vector<std::string> startcms() {
    db::Result rows =
        database_.connection().query("SELECT BANKID, FIRMID, RECEIVEDATE, OPENSTAT FROM startcms");
    std::vector<std::string> all;
    while (rows.next()) {
      all.push_back(rows.value(0) + "|" + rows.value(1) + "|" + rows.value(2) + "|" +
                    rows.value(3));
    }
    return all;
  }

  // The log is read as raw bytes, so CRLF and CP949 text stay as written; the file name is fixed
  // to the clock's start day, and a missing file gives an empty string.
  std::string logText() const {
    std::ifstream file(folder_.path() + "/Log/Log20240305.Txt", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }

  // The trailing CRLF is dropped first so rfind finds the separator before the last line:
  // "A\r\nB\r\n" becomes "A\r\nB" and yields "B"; a log with one line yields that whole line.
  std::string lastLogLine() const {
    std::string text = logText();
    if (text.ends_with("\r\n")) text.resize(text.size() - 2);
    const auto start = text.rfind("\r\n");
    return start == std::string::npos ? text : text.substr(start + 2);
  }

  // The comma operator creates the core application before FreePorts runs, because member
  // initialisers run before SetUp; the first port is used for the receive listener and the second
  // for the client listener.
  const std::vector<quint16> ports_ = (TestCoreApplication(), FreePorts(2));
  const quint16 recvPort_ = ports_.at(0);
  const quint16 clientPort_ = ports_.at(1);
  TestDatabase database_;
  TestConfigFolder folder_;
  ManualClock clock_;
  // ScopedClock and ScopedDialogs hold the objects declared just before them, and members are
  // destroyed in reverse order, so each scope ends before the object it uses.
  ScopedClock useClock_{clock_};
  ScriptedDialogs dialogs_;
  ScopedDialogs useDialogs_{dialogs_};
  RecordingScreen screen_;
};

TEST_F(ServerStartTest, FullStartRunsEveryStepInOrder) {
  insertConfigRow();
  insertBankRow();
  ServerCore core;
  // Pre-set so the empty gbSmsID after Start shows that start-up clears it.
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
  EXPECT_EQ(config.RecvPort, recvPort_);
  EXPECT_EQ(config.Up_TransPort, clientPort_);
  EXPECT_EQ(config.Opt, "하로빈"_cp949);
  EXPECT_EQ(config.TransTime, "083000");
  EXPECT_EQ(config.RecvTime, "000000");

  EXPECT_EQ(core.settings().gbExePath, folder_.path() + "/");
  EXPECT_EQ(core.settings().gbToday, "20240305");
  EXPECT_EQ(core.settingsFilePath(), folder_.configIniPath());
  EXPECT_EQ(core.settings().gbSmsID, "");
  // Start takes the numbering flag while it makes banks and must have released it by the time it
  // returns.
  EXPECT_TRUE(gbDescLock.IsFree());
  EXPECT_TRUE(core.database().Mydb1().connected());

  // 9 and 12: the bank's record, and its STARTCMS row of today 'N'.
  ASSERT_EQ(core.BankList.size(), 1u);
  EXPECT_EQ(core.BankList.at(0).FirmID, "FIRM0001");
  EXPECT_EQ(startcms(), std::vector<std::string>{"20|FIRM0001|20240305|N"});
  // 13: both listeners on the ports of table config.
  EXPECT_TRUE(core.receiveLink().isListening());
  EXPECT_EQ(core.receiveLink().serverPort(), recvPort_);
  EXPECT_TRUE(core.clientLink().isListening());
  EXPECT_EQ(core.clientLink().serverPort(), clientPort_);
  // 18 and 20: the bank's open message waits, and the send timer is armed for it.
  ASSERT_EQ(core.sendQueue().size(), 1u);
  EXPECT_EQ(core.sendQueue().at(0).bytes().substr(56, 9), "200800100");
  EXPECT_TRUE(core.sendLink().SendTimerActive());
  // 17: CLIENT_NOTI_TIME 0, so notices go at the end of each batch; no SR_MODE row, no check.
  EXPECT_FALSE(core.clientLink().ClientMsgTimer().isActive());
  EXPECT_FALSE(core.clientLink().chkAliveTimer().isActive());
  // Timer1 and the daily clock are the periodic work a running server keeps armed; they are
  // stopped by ShutDown and never armed by a start that ends early.
  EXPECT_TRUE(core.Timer1.isActive());
  EXPECT_NE(core.dailyClock(), nullptr);
  EXPECT_TRUE(logText().starts_with(std::string("[ 2024:03:05 09:00:00 ][") +
                                    logging::kStartBanner + "]\r\n"));
  // The dispatch lines still without a handler are named in one line.
  std::string unbound = "Dispatch lines without a handler :";
  for (std::string_view name : core.dispatcher().UnboundHandlers())
    unbound.append(" ").append(name);
  // The line is expected exactly when the list is non-empty; with no unbound handlers, start-up
  // writes no such line.
  EXPECT_EQ(logText().find(unbound + "]") != std::string::npos,
            !core.dispatcher().UnboundHandlers().empty());
}

// The alive check runs only when the SR_MODE row holds "0"; a row holding "1" or no row leaves it
// off. The notice timer runs only when CLIENT_NOTI_TIME is not zero, with that many seconds as its
// interval, so 5 gives 5000 ms.
TEST_F(ServerStartTest, OptionsSetTheClientTimers) {
  struct Case {
    const char* srMode;  // contents of the SR_MODE row; nullptr: no row
    int clientNotiTime;
    bool aliveCheck;
    bool noticeTimer;
  };
  const Case cases[] = {
      {"0", 0, true, false},
      {"1", 5, false, true},
      {nullptr, 3, false, true},
  };
  insertConfigRow();
  for (const Case& c : cases) {
    // Table opt is emptied in each pass so only this case's SR_MODE row, if any, is seen.
    database_.connection().exec("DELETE FROM opt");
    if (c.srMode != nullptr) {
      database_.connection().exec(std::string("INSERT INTO opt VALUES ('SR_MODE', 0, '") +
                                  c.srMode + "')");
    }
    const db::Settings& settings = database_.settings();
    // The whole INI text is written for each case, with an OPTION section; SEND_SOCK_TIME=350
    // checks that this option is read back unchanged.
    folder_.writeConfig("[DATABASE]\r\nHOST=" + settings.host + "\r\nPORT=" + settings.port +
                        "\r\nNAME=" + settings.database + "\r\nUSER=" + settings.user +
                        "\r\nPASSWORD=\r\n[OPTION]\r\nCLIENT_NOTI_TIME=" +
                        std::to_string(c.clientNotiTime) + "\r\nSEND_SOCK_TIME=350\r\n");
    ServerCore core;
    core.Start(screen_);
    ASSERT_TRUE(core.running());
    EXPECT_EQ(core.clientLink().chkAliveTimer().isActive(), c.aliveCheck) << c.clientNotiTime;
    EXPECT_EQ(core.clientLink().ClientMsgTimer().isActive(), c.noticeTimer);
    if (c.noticeTimer) {
      EXPECT_EQ(core.clientLink().ClientMsgTimer().interval(), c.clientNotiTime * 1000);
    }
    EXPECT_EQ(core.settings().gbSEND_SOCK_TIME, 350);
  }
}

// The server's own connections wait for another session's locks no longer than LIMITS
// DB_LOCK_WAIT_TIME, and for the database's answer that and a few seconds more; a value out of
// its range is logged and the default applies.
TEST_F(ServerStartTest, TheServersConnectionsAreBoundedByTheLimits) {
  // An empty value gives the default of 2 with no log line, "5" is taken, and "60" is outside 1 to
  // 10, so it is logged and 2 applies; the read/write bound is always the lock wait plus
  // kStatementSeconds.
  struct Case {
    const char* value;
    int lockWait;
    bool logged;
  };
  const Case cases[] = {{"", 2, false}, {"5", 5, false}, {"60", 2, true}};
  insertConfigRow();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // Writing one key keeps the DATABASE section that SetUp put in the same INI.
    IniFile(folder_.configIniPath()).writeString("LIMITS", "DB_LOCK_WAIT_TIME", c.value);
    ServerCore core;
    core.Start(screen_);
    ASSERT_TRUE(core.running());
    const db::Bounds bounds{.lockWaitSeconds = c.lockWait,
                            .readWriteSeconds = c.lockWait + kStatementSeconds};
    EXPECT_EQ(core.database().Mydb1().bounds(), bounds);
    EXPECT_EQ(core.database().MybackupDB().bounds(), bounds);
    const std::string waits = std::to_string(c.lockWait);
    // Both server variables must equal the lock wait, which shows the bound reached the session
    // itself and not just the connection object.
    EXPECT_EQ(QueryRows(core.database().Mydb1(),
                        "SELECT @@innodb_lock_wait_timeout, @@lock_wait_timeout"),
              std::vector<std::string>{waits + "|" + waits});
    EXPECT_EQ(logText().find("LIMITS DB_LOCK_WAIT_TIME = 60 is not a whole number from 1 to 10") !=
                  std::string::npos,
              c.logged);
    // The close stops the listeners, so the next pass's core can open the same ports.
    core.ShutDown();
  }
}

// With no config row, start-up shows a message box and goes on: the caption step is skipped, the
// client link uses the built-in port, and RecvPort stays 0, so the receive listener is skipped and
// the skip is logged without ending start-up.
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
  // No receive port: that listener stays closed, and says so.
  EXPECT_FALSE(core.receiveLink().isListening());
  EXPECT_NE(logText().find("ServerSocket not opened : no receive port in table config"),
            std::string::npos);
  EXPECT_TRUE(core.clientLink().isListening());
  EXPECT_EQ(core.clientLink().serverPort(), 20001);
}

TEST_F(ServerStartTest, RefusedConnectionOffersTheSettingsWindow) {
  useDatabase("1");  // nothing listens there
  const std::string refused =
      "데이타 베이스에 연결 되지 않습니다. 환경설정 확인후 프로그램을 재 시작하세요."_cp949;

  {  // The window is cancelled: start-up ends with nothing started.
    // Cancelling the window ends start-up at step 2, before the executable path is set and before
    // the Log folder is created, so no log file exists yet.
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
    // The lambda captures the core declared just before it; it reconnects Mydb1 with the working
    // settings and returns true, so Start goes on with that connection.
    screen_.settingsWindow = [&] {
      core.database().Mydb1().setSettings(database_.settings());
      core.database().Mydb1().connect();
      return true;
    };
    core.Start(screen_);
    EXPECT_EQ(core.state(), ServerCore::State::kRunning);
    EXPECT_EQ(screen_.calls.front(), "RunDatabaseSettings");
    // Exactly one extra call, RunDatabaseSettings, comes before the full list.
    EXPECT_EQ(screen_.calls.size(), kFullStartCalls.size() + 1);
  }
}

// A service has no settings window: start-up waits for the database, says so in the daily log
// with the database's error and again once a minute with the count of attempts, and goes on
// by itself once the database answers.
TEST_F(ServerStartTest, WithoutASettingsWindowStartUpWaitsForTheDatabase) {
  useDatabase("1");  // nothing listens there
  insertConfigRow();
  screen_.waitsForDatabase = true;
  ServerCore core;
  core.Start(screen_);

  // Waiting is a state of its own: no screen call, no box, and the numbering flag is not taken.
  EXPECT_EQ(core.state(), ServerCore::State::kWaitingForDatabase);
  EXPECT_TRUE(screen_.calls.empty());
  EXPECT_TRUE(dialogs_.texts().empty());
  EXPECT_TRUE(gbDescLock.IsFree());
  // The log names the target as "user@host:port/name", here with port 1 from the INI.
  const std::string where =
      database_.settings().user + "@" + database_.settings().host + ":1/" + database_.name();
  EXPECT_NE(lastLogLine().find("Database not connected : " + where + " : 2002 "), std::string::npos)
      << logText();

  // The first try past the minute writes the count; the tries after it, within the next
  // minute, write nothing.
  const std::string again = "Database still not connected after ";
  // Retries run on real time every kDatabaseRetryMs, but the minute is read from the manual clock;
  // the count 2 is the attempt made in Start plus the first retry after the clock was moved.
  clock_.advanceSeconds(60);
  ASSERT_TRUE(
      WaitFor([&] { return logText().find(again + "2 attempts : 2002 ") != std::string::npos; },
              2 * ServerCore::kDatabaseRetryMs))
      << logText();
  // One and a half retry periods let at least one more attempt run within the same manual minute,
  // and that attempt must not write "3 attempts".
  QTest::qWait(ServerCore::kDatabaseRetryMs * 3 / 2);
  EXPECT_EQ(logText().find(again + "3 attempts"), std::string::npos);

  // Restoring the real port in the INI lets the next retry connect, so a retry reads the INI
  // again.
  useDatabase(database_.settings().port);
  ASSERT_TRUE(WaitFor([&] { return core.running(); }, 2 * ServerCore::kDatabaseRetryMs))
      << logText();
  EXPECT_EQ(screen_.calls, kFullStartCalls);
  EXPECT_NE(logText().find("attempts ; start-up goes on"), std::string::npos) << logText();
  EXPECT_TRUE(core.clientLink().isListening());
  EXPECT_TRUE(dialogs_.texts().empty());
}

// Both setups make reading table config fail: a missing table, and a TRANSPORT that is not a
// number. Each ends at step 8 with one box holding the database's error text.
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
    // Each case gets its own database, so the DROP TABLE of the first case cannot reach the
    // second; the DATABASE section is rewritten to point at it.
    TestDatabase database;
    const db::Settings& settings = database.settings();
    folder_.writeDatabaseSection({{"HOST", settings.host},
                                  {"PORT", settings.port},
                                  {"NAME", settings.database},
                                  {"USER", settings.user}});
    // A minimal row, so the UPDATE in the second case has a row to change.
    database.connection().exec("INSERT INTO config (NORVAID, TRANSPORT) VALUES ('K', '1')");
    database.connection().exec(c.setup);
    // Removing the Log folder makes lastLogLine see only this start's lines.
    std::filesystem::remove_all(folder_.path() + "/Log");
    screen_.calls.clear();
    dialogs_.clear();

    ServerCore core;
    core.Start(screen_);
    EXPECT_EQ(core.state(), ServerCore::State::kStartEnded) << c.setup;
    EXPECT_EQ(core.failedStep(), 8);
    ASSERT_EQ(dialogs_.texts().size(), 1u);
    EXPECT_NE(dialogs_.texts()[0].find(c.shownText), std::string::npos) << dialogs_.texts()[0];
    // Step 8 falls after HideLoginPanel and before ShowCaption, so only the first screen call is
    // made.
    EXPECT_EQ(screen_.calls, std::vector<std::string>{"HideLoginPanel"});
    EXPECT_TRUE(gbDescLock.IsFree()) << "taken at step 4, must be freed on the early end";
    EXPECT_FALSE(core.Timer1.isActive());
    // Steps before the failing one stay done: the banner and the connection line are the last.
    EXPECT_TRUE(lastLogLine().starts_with("[ 2024:03:05 09:00:00 ][Database connected : "))
        << lastLogLine();
  }
}

// Step 13 fails in three ways: the receive port held, the client port held, or a receive port of
// 70000, which is above the highest TCP port, 65535.
TEST_F(ServerStartTest, AListenerThatCannotOpenEndsStartUpAtStep13) {
  struct Case {
    const char* name;
    bool occupyReceivePort;
    bool occupyClientPort;
    std::string recvPort;  // "" for the free one
    std::string shownText;
  };
  const Case cases[] = {
      {"receive port in use", true, false, "", "ServerSocket port "},
      {"client port in use", false, true, "", "PersonServer port "},
      {"receive port out of range", false, false, "70000", "ServerSocket port 70000 is out"},
  };
  insertConfigRow();
  insertBankRow();
  for (const Case& c : cases) {
    // Both holders are destroyed at the end of each pass, which frees their ports for the next
    // case.
    QTcpServer receiveHolder, clientHolder;
    if (c.occupyReceivePort) {
      ASSERT_TRUE(receiveHolder.listen(QHostAddress::Any, recvPort_));
    }
    if (c.occupyClientPort) {
      ASSERT_TRUE(clientHolder.listen(QHostAddress::Any, clientPort_));
    }
    // RECVPORT is written again in every pass, so the out-of-range value of one case cannot carry
    // into another.
    database_.connection().exec("UPDATE config SET RECVPORT = '" +
                                (c.recvPort.empty() ? std::to_string(recvPort_) : c.recvPort) +
                                "'");
    // STARTCMS is emptied so each case sees only the row its own start writes.
    database_.connection().exec("DELETE FROM startcms");
    screen_.calls.clear();
    dialogs_.clear();

    ServerCore core;
    core.Start(screen_);
    EXPECT_EQ(core.state(), ServerCore::State::kStartEnded) << c.name;
    EXPECT_EQ(core.failedStep(), 13) << c.name;
    ASSERT_EQ(dialogs_.texts().size(), 1u) << c.name;
    EXPECT_NE(dialogs_.texts()[0].find(c.shownText), std::string::npos) << dialogs_.texts()[0];
    // The steps before stay done; nothing after runs, and no link is left open.
    EXPECT_EQ(screen_.calls, (std::vector<std::string>{"HideLoginPanel", "ShowCaption",
                                                       "ShowBankGridHeadings", "ShowBankStat"}))
        << c.name;
    // The STARTCMS row from step 12 stays, while the empty send queue shows that step 18 never
    // ran.
    EXPECT_EQ(startcms(), std::vector<std::string>{"20|FIRM0001|20240305|N"}) << c.name;
    EXPECT_TRUE(core.sendQueue().empty()) << c.name;
    EXPECT_FALSE(core.sendLink().SendTimerActive());
    // Neither listener is left open, even when one of them had opened before the other failed.
    EXPECT_FALSE(core.receiveLink().isListening()) << c.name;
    EXPECT_FALSE(core.clientLink().isListening()) << c.name;
    EXPECT_FALSE(core.Timer1.isActive());
    EXPECT_TRUE(gbDescLock.IsFree());
  }
}

TEST_F(ServerStartTest, NumberingIsBusyWhileBanksAreMade) {
  insertConfigRow();
  ServerCore core;
  bool freeDuringBankGrid = true;
  // The flag is sampled while the bank grid is built: it must be held then and free once Start
  // returns.
  screen_.onBankGrid = [&] { freeDuringBankGrid = gbDescLock.IsFree(); };
  core.Start(screen_);
  EXPECT_FALSE(freeDuringBankGrid);
  EXPECT_TRUE(gbDescLock.IsFree());
}

// A client reserving numbers as the server starts: start-up waits for it, then holds the flag.
TEST_F(ServerStartTest, NumberingWaitsForAClientThatHoldsTheFlag) {
  insertConfigRow();
  // The flag is taken first, as a client would take it, and another thread releases it after 200
  // ms; Start must wait for it rather than fail.
  ASSERT_TRUE(gbDescLock.TryTake());
  std::thread client([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    gbDescLock.Release();
  });
  ServerCore core;
  bool freeDuringBankGrid = true;
  screen_.onBankGrid = [&] {
    // Start can only reach the bank grid after taking the flag, and it can only take the flag
    // after the release, so this join returns at once.
    client.join();  // the client has let go by now; the flag must be start-up's
    freeDuringBankGrid = gbDescLock.IsFree();
  };
  core.Start(screen_);
  // If the hook never ran, the thread is joined here, because destroying a joinable std::thread
  // terminates the program.
  if (client.joinable()) client.join();
  EXPECT_FALSE(freeDuringBankGrid);
  EXPECT_TRUE(gbDescLock.IsFree());
}

// A common notice whose batch is still open (the network has not closed its connection).
std::string CommonNotice() {
  protocol::Message message;
  message.setService("QX2");
  message.setSendFlag('2');
  message.setMessageCode(9000880);
  message.setSeqNo("1");
  message.setSendDate("20240305");
  // The text goes in the first 20 body bytes, at offset 120, the same body start that
  // SmsLoginAnswer uses; gbCommMsg later holds these bytes.
  message.writeText(120, 20, "NOTICE TEXT");
  return message.bytes();
}

// The SMS login answer of the network, carrying `smsId` in the first 10 body bytes.
std::string SmsLoginAnswer(const std::string& smsId) {
  protocol::Message message;
  message.setService("QX2");
  message.setSendFlag('2');
  message.setMessageCode(9919100);
  message.setSeqNo("2");
  message.setSendDate("20240305");
  message.setResponseCode("0000");
  message.writeText(120, 10, smsId);
  return message.bytes();
}

TEST_F(ServerStartTest, SmsLoginAnswerShowsTheSmsIdOnTheScreen) {
  insertConfigRow();
  ServerCore core;
  core.Start(screen_);
  ASSERT_TRUE(core.running());
  const std::string base = screen_.caption;

  // The non-empty id goes first, so the empty one shows an id being cleared, with the base caption
  // restored and the member mark turned off.
  for (const std::string& smsId : {std::string("SMS0001"), std::string()}) {
    SCOPED_TRACE(smsId);
    screen_.calls.clear();
    peers::UpstreamDelivery network;
    network.Deliver("127.0.0.1", recvPort_, {{SmsLoginAnswer(smsId)}});
    // The answer arrives through the event loop, so the test waits until any screen call has been
    // recorded.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen_.calls.empty(); }, 5000));

    EXPECT_EQ(core.settings().gbSmsID, smsId);
    EXPECT_EQ(screen_.calls,
              (std::vector<std::string>{"ShowCaption",
                                        smsId.empty() ? "ShowSmsMember off" : "ShowSmsMember on"}));
    EXPECT_EQ(screen_.caption, smsId.empty() ? base : base + "[SMS ID : " + smsId + "]");
  }
  core.ShutDown();
}

TEST_F(ServerStartTest, ShutDownFinishesTheBatchStopsEverythingOnceAndLogsTheEndBanner) {
  insertConfigRow();
  insertBankRow();
  ServerCore core;
  core.Start(screen_);
  ASSERT_TRUE(core.running());
  // Setting OPENSTAT to 'Y' lets the test see ShutDown write it back to 'N'.
  database_.connection().exec("UPDATE startcms SET OPENSTAT = 'Y'");

  peers::ClientPeer user;
  user.ConnectTo("127.0.0.1", clientPort_);
  ASSERT_TRUE(QTest::qWaitFor([&] { return user.connected(); }, 5000));
  user.Login("kim", '0');
  ASSERT_TRUE(QTest::qWaitFor([&] { return core.clientLink().PersonList().size() == 1; }, 5000));
  peers::UpstreamDelivery network;
  // The notice is delivered without the network closing its connection, so its batch stays open in
  // RecvList until the close.
  network.Deliver("127.0.0.1", recvPort_, {{CommonNotice()}, {}, false});
  ASSERT_TRUE(QTest::qWaitFor([&] { return network.done(); }, 5000));
  ASSERT_EQ(core.receiveLink().RecvList().size(), 1u);
  // An alert and the alive check give ShutDown a list and a timer to clear.
  core.clientLink().AddClientAlert("0110100", "kim");
  core.clientLink().SetAliveCheck(true);
  ASSERT_FALSE(core.sendQueue().empty());  // the open message

  // A later time on the clock tells the end banner's line apart from the start banner's.
  clock_.set(QDateTime(QDate(2024, 3, 5), QTime(18, 30, 0)));
  core.ShutDown();
  EXPECT_EQ(core.state(), ServerCore::State::kClosed);
  EXPECT_EQ(lastLogLine(), std::string("[ 2024:03:05 18:30:00 ][") + logging::kEndBanner + "]");
  EXPECT_EQ(startcms(), std::vector<std::string>{"20|FIRM0001|20240305|N"});
  EXPECT_FALSE(core.clientLink().isListening());
  EXPECT_TRUE(core.clientLink().PersonList().empty());
  EXPECT_TRUE(core.clientLink().ListedUsers().empty());
  EXPECT_TRUE(core.clientLink().clientAlertList().empty());
  EXPECT_FALSE(core.receiveLink().isListening());
  EXPECT_TRUE(core.receiveLink().RecvList().empty());
  EXPECT_TRUE(core.sendQueue().empty());
  EXPECT_TRUE(core.BankList.empty());
  EXPECT_FALSE(core.database().Mydb1().connected());
  EXPECT_FALSE(core.database().MybackupDB().connected());
  EXPECT_FALSE(core.Timer1.isActive());
  EXPECT_FALSE(core.AutoSendTimer.isActive());
  EXPECT_FALSE(core.sendLink().SendTimerActive());
  EXPECT_FALSE(core.clientLink().chkAliveTimer().isActive());
  EXPECT_FALSE(core.clientLink().ClientMsgTimer().isActive());

  // The connections are gone; the batch the network was answered for was processed before the
  // end banner, and the open message that could not go out is left for the next start.
  EXPECT_TRUE(QTest::qWaitFor([&] { return user.closed() && network.closed(); }, 5000));
  // After the peer closes, a short wait lets pending events run; gbCommMsg then holds the notice
  // text, which shows the open batch was processed during shut-down.
  network.Close();
  QTest::qWait(50);
  EXPECT_EQ(core.settings().gbCommMsg.substr(0, 11), "NOTICE TEXT");
  EXPECT_FALSE(core.sendLink().SendTimerActive());
  const std::string text = logText();
  // The processed line and the send-journal line must both come before the end banner.
  const auto processed = text.find("][Shut-down : 1 received message(s) processed]");
  const auto dropped = text.find(
      "][Shut-down : 1 message(s) owed to the network left in the send journal for the next "
      "start]");
  const auto banner = text.find(logging::kEndBanner);
  EXPECT_NE(processed, std::string::npos);
  EXPECT_NE(dropped, std::string::npos);
  EXPECT_LT(processed, banner);
  EXPECT_LT(dropped, banner);

  // A second ShutDown must write nothing, so the close takes effect only once.
  const std::string logged = logText();
  core.ShutDown();
  EXPECT_EQ(logText(), logged);
}

}  // namespace
}  // namespace kovo::app
