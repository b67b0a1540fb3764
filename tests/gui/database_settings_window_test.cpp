// The database settings window without a database: filling from config.ini, the save checks and
// a refused connection, Enter, upper case, Cancel and the Close question.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <fstream>
#include <iterator>
#include <optional>

#include "platform/text.h"
#include "server/window/database_settings_window.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_application.h"
#include "tests/support/test_database.h"

namespace kovo::window {
namespace {

// Reads the edit's text as UTF-8 through QString::toStdString, so the edits compare against plain
// literals, while dialog texts compare against _cp949 literals.
std::string utf8(const QLineEdit* edit) { return edit->text().toStdString(); }

// Each test gets its own config folder, scripted dialogs that stay installed while the fixture
// lives, and a connection that starts unconnected. Windows are built over that connection so that
// tests can check its state after Save.
class DatabaseSettingsWindowTest : public ::testing::Test {
 protected:
  // Makes sure the GUI application exists before the test body builds any window.
  void SetUp() override { TestGuiApplication(); }

  std::string configText() const {
    // Binary mode keeps the CRLF line ends, so the checks compare config.ini byte for byte. A
    // missing file leaves the stream unopened and yields an empty string.
    std::ifstream file(folder_.configIniPath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }

  // The window shown and active, so focus can be checked.
  std::unique_ptr<Tfrm_databasecfg> openWindow() {
    auto window = std::make_unique<Tfrm_databasecfg>(connection_);
    window->open();
    window->activateWindow();
    // EXPECT rather than ASSERT, so the window is still returned if activation times out; the
    // focus checks that follow would then fail instead.
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    return window;
  }

  // Sets each edit directly with setText rather than typing into it; the password edit is filled
  // the same way.
  void fill(Tfrm_databasecfg& window, const char* name, const char* host, const char* user,
            const char* password, const char* port) {
    window.edt_databasename->setText(QString::fromUtf8(name));
    window.edt_Host->setText(QString::fromUtf8(host));
    window.edt_User->setText(QString::fromUtf8(user));
    window.edt_Password->setText(QString::fromUtf8(password));
    window.edt_port->setText(QString::fromUtf8(port));
  }

  TestConfigFolder folder_;
  ScriptedDialogs dialogs_;
  // Declared after dialogs_ because members are built in declaration order. It is destroyed first,
  // so the scripted dialogs are uninstalled before dialogs_ goes away.
  ScopedDialogs useDialogs_{dialogs_};
  db::Connection connection_;
};

// Four cases. A full section fills all five edits. A section with only NAME gets LocalHost, root,
// an empty password and 3306 for the rest. A file without a [DATABASE] section leaves every edit
// empty and shows no box. A missing file also leaves every edit empty, but shows one box.
TEST_F(DatabaseSettingsWindowTest, FillsTheEditsFromConfigIni) {
  struct Case {
    std::optional<std::string> config;  // nullopt: no config.ini
    std::vector<std::string> edits;     // name, host, user, password, port
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"[DATABASE]\r\nHOST=db1\r\nPORT=3307\r\nNAME=KOVOMS\r\nUSER=ops\r\nPASSWORD=pw\r\n",
       {"KOVOMS", "db1", "ops", "pw", "3307"},
       {}},
      {"[DATABASE]\r\nNAME=KOVOMS\r\n", {"KOVOMS", "LocalHost", "root", "", "3306"}, {}},
      {"[OPTION]\r\nSEND_SOCK_TIME=400\r\n", {"", "", "", "", ""}, {}},
      {std::nullopt,
       {"", "", "", "", ""},
       {"config.ini 파일이 존재하지 않습니다. 하로빈 주식회사에 문의하시기 바랍니다."_cp949}},
  };
  for (const Case& c : cases) {
    // Removes the file left by the previous case, so the nullopt case really has no file; removing
    // a path that does not exist just returns false.
    std::filesystem::remove(folder_.configIniPath());
    if (c.config) folder_.writeConfig(*c.config);
    // Cleared before the window is built, so only boxes shown by its constructor are counted.
    dialogs_.clear();
    // Built but never shown: the constructor alone fills the edits.
    Tfrm_databasecfg window(connection_);
    const std::vector<std::string> edits = {utf8(window.edt_databasename), utf8(window.edt_Host),
                                            utf8(window.edt_User), utf8(window.edt_Password),
                                            utf8(window.edt_port)};
    EXPECT_EQ(edits, c.edits) << c.config.value_or("(none)");
    EXPECT_EQ(dialogs_.texts(), c.messages);
  }
}

// The password is empty in every case and is never named, so Save does not check it. With every
// field empty, the host is reported first. A single blank counts as filled, so in the third case
// host and port pass and only the empty name is reported.
TEST_F(DatabaseSettingsWindowTest, SaveChecksTheFieldsInOrderAsTyped) {
  const std::string before = "[DATABASE]\r\nNAME=OLD\r\n";
  struct Case {
    const char* name;
    const char* host;
    const char* user;
    const char* port;
    std::string message;
    // Pointer to the member holding the edit that must have focus after the box.
    QLineEdit* Tfrm_databasecfg::*focus;
  };
  const Case cases[] = {
      {"", "", "", "", "HOST 를 입력하세요"_cp949, &Tfrm_databasecfg::edt_Host},
      {"X", "h", "u", "", "PORT 번호를 입력하세요"_cp949, &Tfrm_databasecfg::edt_port},
      // A blank is text: no trimming.
      {"", " ", "u", " ", "데이터베이스명을 입력하시기 바랍니다."_cp949,
       &Tfrm_databasecfg::edt_databasename},
      {"X", "h", "", "1", "사용자를 입력하세요"_cp949, &Tfrm_databasecfg::edt_User},
  };
  for (const Case& c : cases) {
    // Rewritten for each case, so the last check compares against an unchanged file.
    folder_.writeConfig(before);
    auto window = openWindow();
    fill(*window, c.name, c.host, c.user, "", c.port);
    // Cleared after opening and filling, so only boxes raised by the click are counted.
    dialogs_.clear();
    QTest::mouseClick(window->btn_save, Qt::LeftButton);
    EXPECT_EQ(dialogs_.texts(), std::vector<std::string>{c.message});
    // Applies the member pointer to the window to reach the expected edit; the message is
    // converted with text::toUtf8 so a failure prints readably.
    EXPECT_TRUE(((*window).*(c.focus))->hasFocus()) << text::toUtf8(c.message);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(configText(), before);
  }
}

// Even though the connection is refused, config.ini is already rewritten with the typed values.
// The window stays open with focus on the host, and the fixture's connection stays unconnected.
TEST_F(DatabaseSettingsWindowTest, RefusedConnectionKeepsTheWindowAndWhatWasWritten) {
  folder_.writeConfig("[DATABASE]\r\n");
  auto window = openWindow();
  // Nothing listens on port 1.
  fill(*window, "KOVOMS", "127.0.0.1", "root", "", "1");
  QTest::mouseClick(window->btn_save, Qt::LeftButton);

  EXPECT_EQ(dialogs_.texts(),
            std::vector<std::string>{
                "해당 데이터베이스가 생성되어 있지 않거나 데이터베이스명 또는 사용자,암호가 "
                "올바르지 않습니다.\r\n환경설정을 확인하세요"_cp949});
  EXPECT_EQ(configText(),
            "[DATABASE]\r\nHOST=127.0.0.1\r\nPORT=1\r\nPASSWORD=\r\nNAME=KOVOMS\r\nUSER=root\r\n");
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(window->edt_Host->hasFocus());
  EXPECT_FALSE(connection_.connected());
}

// On a running server: settings that do not connect leave its live connection working as it
// was; settings that connect take its place.
TEST_F(DatabaseSettingsWindowTest, TheLiveConnectionGivesWayOnlyToSettingsThatConnect) {
  // A real database, so that the second save can actually connect.
  TestDatabase database;
  connection_.setSettings(database.settings());
  connection_.connect();
  std::vector<std::string> events;
  // The event log is collected from here on; the last check expects neither save to add a line.
  connection_.setEventLog([&events](const std::string& line) { events.push_back(line); });
  // The session id shows later that the failed save left the same server session in place.
  const std::string session = QueryRows(connection_, "SELECT CONNECTION_ID()").at(0);
  const db::Settings& live = database.settings();
  folder_.writeConfig("[DATABASE]\r\n");
  auto window = openWindow();

  // Same database, host and user as the live settings, but port 1, so the attempt is refused.
  fill(*window, live.database.c_str(), live.host.c_str(), live.user.c_str(), "", "1");
  QTest::mouseClick(window->btn_save, Qt::LeftButton);
  EXPECT_EQ(dialogs_.texts(),
            std::vector<std::string>{
                "해당 데이터베이스가 생성되어 있지 않거나 데이터베이스명 또는 사용자,암호가 "
                "올바르지 않습니다.\r\n환경설정을 확인하세요"_cp949});
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(connection_.connected());
  EXPECT_EQ(QueryRows(connection_, "SELECT CONNECTION_ID()").at(0), session);
  EXPECT_EQ(connection_.settings(), live);

  dialogs_.clear();
  // Only the port is corrected; the other edits keep what was filled above.
  window->edt_port->setText(QString::fromStdString(live.port));
  QTest::mouseClick(window->btn_save, Qt::LeftButton);
  EXPECT_EQ(
      dialogs_.texts(),
      std::vector<std::string>{
          "데이타베이스 환경설정이 완료 되었습니다.\r\n서버 프로그램을 재시작해야 합니다."_cp949});
  // A successful save ends the window with kResultOk after its box.
  EXPECT_EQ(window->result(), Tfrm_databasecfg::kResultOk);
  EXPECT_TRUE(connection_.connected());
  EXPECT_EQ(connection_.settings(), live);
  EXPECT_EQ(QueryRows(connection_, "SELECT DATABASE()"), std::vector<std::string>{live.database});
  // The streamed events.front() is evaluated only when the check fails, that is, when at least one
  // line exists.
  EXPECT_TRUE(events.empty()) << events.front();
}

// The edits hold values that would reach the refused-connection path if Save were pressed. No box,
// an unchanged file and a visible window show that Enter only moves focus.
TEST_F(DatabaseSettingsWindowTest, EnterMovesToSaveWithoutSaving) {
  folder_.writeConfig("[DATABASE]\r\n");
  auto window = openWindow();
  fill(*window, "KOVOMS", "127.0.0.1", "root", "", "1");
  for (QLineEdit* edit : {window->edt_databasename, window->edt_Host, window->edt_User,
                          window->edt_Password, window->edt_port}) {
    // Focus is set again on each pass because the previous Enter moved it to Save.
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(window->btn_save->hasFocus()) << edit->objectName().toStdString();
  }
  EXPECT_TRUE(dialogs_.texts().empty());
  EXPECT_EQ(configText(), "[DATABASE]\r\n");
  EXPECT_TRUE(window->isVisible());
}

// Typed letters are upper-cased in the name and port edits, including the letter in the port,
// while the host and the user keep their case.
TEST_F(DatabaseSettingsWindowTest, NameAndPortArriveInUpperCase) {
  folder_.writeConfig("[DATABASE]\r\n");
  auto window = openWindow();
  QTest::keyClicks(window->edt_databasename, "kovoms");
  QTest::keyClicks(window->edt_port, "3306a");
  QTest::keyClicks(window->edt_Host, "localhost");
  QTest::keyClicks(window->edt_User, "root");
  EXPECT_EQ(utf8(window->edt_databasename), "KOVOMS");
  EXPECT_EQ(utf8(window->edt_port), "3306A");
  EXPECT_EQ(utf8(window->edt_Host), "localhost");
  EXPECT_EQ(utf8(window->edt_User), "root");
}

TEST_F(DatabaseSettingsWindowTest, CancelEmptiesFourEditsAndKeepsThePort) {
  folder_.writeConfig("[DATABASE]\r\n");
  auto window = openWindow();
  fill(*window, "KOVOMS", "h", "u", "p", "3306");
  QTest::mouseClick(window->btn_cancel, Qt::LeftButton);
  // The four texts are joined, so the sum is empty only if every one of them is empty.
  EXPECT_EQ(utf8(window->edt_databasename) + utf8(window->edt_Host) + utf8(window->edt_User) +
                utf8(window->edt_Password),
            "");
  EXPECT_EQ(utf8(window->edt_port), "3306");
  EXPECT_TRUE(window->edt_Host->hasFocus());
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(configText(), "[DATABASE]\r\n");
}

// Unlike Save's checks, a single space or a tab counts as blank here. OK closes the window and
// Cancel keeps it. With name, host and user all filled, there is no question and the window
// closes.
TEST_F(DatabaseSettingsWindowTest, CloseAsksWhileNameHostOrUserIsBlank) {
  const std::string question =
      "데이타 베이서 설정이 완료 되지 않았습니다. 종료하시겠습니까?\r\r데이터베이스 명을 입력하지 "
      "않는 경우\r\r에러가 발생할 수 있습니다."_cp949;
  struct Case {
    const char* name;
    const char* host;
    const char* user;
    std::optional<DialogAnswer> answer;  // nullopt: no question expected
    bool closes;
  };
  const Case cases[] = {
      {"", "h", "u", DialogAnswer::kCancel, false},  {"", "h", "u", DialogAnswer::kOk, true},
      {"X", " ", "u", DialogAnswer::kCancel, false}, {"X", "h", "\t", DialogAnswer::kOk, true},
      {"X", "h", "u", std::nullopt, true},
  };
  // Written once, outside the loop; no case in this test checks the file.
  folder_.writeConfig("[DATABASE]\r\n");
  for (const Case& c : cases) {
    auto window = openWindow();
    fill(*window, c.name, c.host, c.user, "", "");
    dialogs_.clear();
    // The answer is queued before the click, so it is ready for the one question expected.
    if (c.answer) dialogs_.queueAnswer(*c.answer);
    QTest::mouseClick(window->btn_close, Qt::LeftButton);
    if (c.answer) {
      // ASSERT, so shown()[0] is never read when no box was raised.
      ASSERT_EQ(dialogs_.shown().size(), 1u);
      EXPECT_EQ(dialogs_.shown()[0].text, question);
      EXPECT_EQ(dialogs_.shown()[0].title, "확인"_cp949);
      EXPECT_EQ(dialogs_.shown()[0].buttons, DialogButtons::kOkCancel);
    } else {
      EXPECT_TRUE(dialogs_.shown().empty());
    }
    EXPECT_EQ(window->isVisible(), !c.closes);
    if (c.closes) {
      // Closing through Close reports kResultCancel, even when the question was answered with OK.
      EXPECT_EQ(window->result(), Tfrm_databasecfg::kResultCancel);
    }
  }
}

TEST_F(DatabaseSettingsWindowTest, EscapeDoesNotCloseTheWindow) {
  folder_.writeConfig("[DATABASE]\r\n");
  auto window = openWindow();
  // The key goes to the window itself, not to one of its edits.
  QTest::keyClick(window.get(), Qt::Key_Escape);
  EXPECT_TRUE(window->isVisible());
}

}  // namespace
}  // namespace kovo::window
