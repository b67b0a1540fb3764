// The login panel against table users, offscreen: what each login comes to (the box, the panel,
// the edits, the focus, the window opened), values that try to change the statement, and a
// login while the database is gone.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>
#include <optional>

#include "controls/orvik_button.h"
#include "platform/text.h"
#include "server/database/connect_db.h"
#include "server/window/login_panel.h"
#include "server/window/main_window.h"
#include "tests/support/menu_actions.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_application.h"
#include "tests/support/test_database.h"

namespace kovo::window {
namespace {

using app::OperatorWindow;

class OperatorLoginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.writeDatabaseSectionFor(database_.settings());
    database_.connection().exec(
        "INSERT INTO authority (AUTHORCODE, AUTHORCONTENTS) VALUES ('1', 'user'), ('3', 'admin')");
    database_.connection().exec(
        "INSERT INTO users (USERID, PWD, AUTHORCODE) VALUES ('ADMIN', 'PW3', '3'), "
        "('CLERK', 'PW1', '1'), ('lower', 'PW3', '3')");
    ASSERT_TRUE(database::ConnectDB(core_.database().Mydb1(), ""));
    for (const app::OperatorWindowLine& line : app::kOperatorWindowLines) {
      window_.SetWindowOpener(line.window, [this, kind = line.window] { opened_.push_back(kind); });
    }
    window_.show();
    window_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
  }

  // The user settings item: the panel with action 3.
  void showPanel() {
    QAction* users = FindMenuAction(window_.menuBar()->actions(), "환경설정", "사용자 설정");
    ASSERT_NE(users, nullptr);
    users->trigger();
    ASSERT_TRUE(panel_.isVisible());
    ASSERT_EQ(window_.operatorPanel().LoginAction, 3);
  }

  void typeAndConfirm(const char* userId, const char* password) {
    panel_.edt_Userid->clear();
    panel_.edt_pwd->clear();
    QTest::keyClicks(panel_.edt_Userid, QString::fromUtf8(userId));
    QTest::keyClicks(panel_.edt_pwd, QString::fromUtf8(password));
    dialogs_.clear();
    opened_.clear();
    QTest::mouseClick(panel_.btn_confirm, Qt::LeftButton);
  }

  QApplication& application_ = TestGuiApplication();
  TestDatabase database_;
  TestConfigFolder folder_;
  ScriptedDialogs dialogs_;
  ScopedDialogs useDialogs_{dialogs_};
  app::ServerCore core_;
  TFrmMain window_{core_};
  LoginPanel& panel_ = *window_.pnl_confirm;
  std::vector<OperatorWindow> opened_;
};

TEST_F(OperatorLoginTest, EachLoginComesToItsBoxPanelAndWindow) {
  const std::string noId = "사용자 ID를 입력하시기 바랍니다."_cp949;
  const std::string noPassword = "사용자 암호를 입력하시기 바랍니다."_cp949;
  const std::string noMatch =
      "로그인할 수 없습니다.\r\r사용자 ID와 암호를 정확히 입력하시기 바랍니다."_cp949;
  const std::string notAdministrator =
      "자료를 삭제할 권한이 없습니다. 서버 권리자권한만 자료 삭제가 가능합니다."_cp949;
  enum class Focus { kUserId, kPassword, kNone };
  struct Case {
    const char* userId;  // typed; letters arrive in upper case
    const char* password;
    std::vector<std::string> boxes;
    bool panelStays;  // with the edits as typed; otherwise hidden with both edits empty
    Focus focus;
    bool opensUsersWindow;
  };
  const Case cases[] = {
      {"", "pw3", {noId}, true, Focus::kUserId, false},
      {"admin", "", {noPassword}, true, Focus::kPassword, false},
      {"admin", "pw1", {noMatch}, true, Focus::kUserId, false},
      {"clerk", "pw1", {notAdministrator}, false, Focus::kNone, false},
      {"admin", "pw3", {}, false, Focus::kNone, true},
      // Blanks around the password are dropped, blanks in the user id are not.
      {"admin", "  pw3  ", {}, false, Focus::kNone, true},
      {" admin", "pw3", {noMatch}, true, Focus::kUserId, false},
      // Only ids stored in upper case can match what the panel lets through.
      {"lower", "pw3", {noMatch}, true, Focus::kUserId, false},
      // Quotes are values: neither edit can change what the statement asks.
      {"admin", "x' or '1'='1", {noMatch}, true, Focus::kUserId, false},
      {"x' or u.authorcode = '3", "x", {noMatch}, true, Focus::kUserId, false},
      {"admin\\", "pw3", {noMatch}, true, Focus::kUserId, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.userId) + " / " + c.password);
    showPanel();
    dialogs_.clear();
    typeAndConfirm(c.userId, c.password);

    EXPECT_EQ(dialogs_.texts(), c.boxes);
    EXPECT_EQ(panel_.isVisible(), c.panelStays);
    EXPECT_EQ(panel_.edt_Userid->text().isEmpty(), !c.panelStays || *c.userId == '\0');
    EXPECT_EQ(panel_.edt_pwd->text().isEmpty(), !c.panelStays || *c.password == '\0');
    if (c.focus == Focus::kUserId) {
      EXPECT_TRUE(panel_.edt_Userid->hasFocus());
    } else if (c.focus == Focus::kPassword) {
      EXPECT_TRUE(panel_.edt_pwd->hasFocus());
    }
    EXPECT_EQ(opened_, c.opensUsersWindow ? std::vector<OperatorWindow>{OperatorWindow::kUsers}
                                          : std::vector<OperatorWindow>{});
    // The action stays for the next login.
    EXPECT_EQ(window_.operatorPanel().LoginAction, 3);
  }
  // No password reaches the log.
  EXPECT_FALSE(window_.Memo1->toPlainText().contains(QStringLiteral("PW")));
}

TEST_F(OperatorLoginTest, AFailedStatementShowsItsErrorAndKeepsThePanel) {
  showPanel();
  dialogs_.clear();
  database_.connection().exec("DROP TABLE authority");
  typeAndConfirm("admin", "pw3");

  ASSERT_EQ(dialogs_.texts().size(), 1u);
  EXPECT_NE(dialogs_.texts()[0].find("authority"), std::string::npos) << dialogs_.texts()[0];
  EXPECT_EQ(dialogs_.texts()[0].find("PW3"), std::string::npos);
  EXPECT_TRUE(panel_.isVisible());
  EXPECT_EQ(text::fromQString(panel_.edt_Userid->text()), "ADMIN");
  EXPECT_TRUE(opened_.empty());
}

}  // namespace
}  // namespace kovo::window
