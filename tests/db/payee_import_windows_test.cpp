// The import tool's windows offscreen: the login window's keys, buttons and connection, and the
// main window's start, load and close through its buttons.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <memory>

#include "controls/house_style.h"
#include "controls/orvik_button.h"
#include "payee_import/login_window.h"
#include "payee_import/main_window.h"
#include "platform/text.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_application.h"
#include "tests/support/test_database.h"

namespace kovo::payee {
namespace {

const std::string kSampleFile = KOVO_SOURCE_DIR "/payee_import/samples/payees.dat";

// The main-window fixture's chooseFile hook returns this path, so the file read button loads this
// sample without any file dialog. The load test expects six rows from it.
class PayeeImportWindowsTest : public ::testing::Test {
 protected:
  // The test database's connection settings are written into the config folder before any test
  // body runs. The logins below are then expected to reach the database whose name is typed.
  PayeeImportWindowsTest() { home_.writeDatabaseSectionFor(database_.settings()); }

  // An ASSERT cannot be used in a function that returns a value, so the wait for activation is
  // only an EXPECT here. Key clicks and the focus checks in the tests need the login to be the
  // active window.
  std::unique_ptr<Tkv_login_frm> openLogin() {
    auto login = std::make_unique<Tkv_login_frm>(dm_);
    // The program's end is counted here, and the close test checks this count.
    login->onTerminate = [this] { ++terminations_; };
    login->open();
    login->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(login.get()));
    return login;
  }

  // The test database's name as an operator types it.
  QString typedName() const { return QString::fromStdString(database_.name()); }

  // Members are built in declaration order, so the application exists before any widget that a
  // test or subclass creates.
  QApplication& application_ = TestGuiApplication();
  TestDatabase database_;
  TestConfigFolder home_;
  ScriptedDialogs dialogs_;
  // useDialogs_ is given dialogs_, so it must be declared after it. dialogs_.texts() then collects
  // each message text that the tests compare.
  ScopedDialogs useDialogs_{dialogs_};
  Tdm dm_;
  int terminations_ = 0;
};

// The name field opens with a default and upper-cases what is typed. Enter in the field only moves
// on, and Enter on the confirm button accepts the login and connects.
TEST_F(PayeeImportWindowsTest, LoginTypesUpperCaseAndEnterMovesOnThenConnects) {
  auto login = openLogin();
  EXPECT_EQ(login->edt_databasename->text(), QStringLiteral("KOVOMS"));
  EXPECT_TRUE(login->edt_databasename->hasFocus());
  login->edt_databasename->clear();
  QTest::keyClicks(login->edt_databasename, QStringLiteral("kovoms"));
  EXPECT_EQ(login->edt_databasename->text(), QStringLiteral("KOVOMS"));

  login->edt_databasename->clear();
  QTest::keyClicks(login->edt_databasename, typedName());
  // The connect below is made with the upper-cased name, not with the text as typed.
  EXPECT_EQ(login->edt_databasename->text(), typedName().toUpper());
  QTest::keyClick(login->edt_databasename, Qt::Key_Return);
  EXPECT_TRUE(login->btn_confirm->hasFocus());
  EXPECT_TRUE(login->isVisible()) << "Enter in the name does not connect";
  EXPECT_FALSE(dm_.db().connected());

  QTest::keyClick(login->btn_confirm, Qt::Key_Return);
  EXPECT_EQ(login->result(), QDialog::Accepted);
  EXPECT_FALSE(login->isVisible());
  ASSERT_TRUE(dm_.db().connected());
  // SELECT DATABASE() shows that the session is on the test database itself, not merely connected
  // somewhere.
  EXPECT_EQ(QueryRows(dm_.db(), "SELECT DATABASE()"), std::vector<std::string>{database_.name()});
  // A successful login shows no message at all.
  EXPECT_EQ(dialogs_.texts(), std::vector<std::string>{});
}

TEST_F(PayeeImportWindowsTest, AWrongNameKeepsTheLoginOpen) {
  auto login = openLogin();
  login->edt_databasename->setText(QStringLiteral("NO_SUCH_DATABASE"));
  login->btn_confirm->setFocus();
  QTest::mouseClick(login->btn_confirm, Qt::LeftButton);
  // A refused name shows exactly one message, with this text.
  EXPECT_EQ(dialogs_.texts(), std::vector<std::string>{"데이터베이스에 접속할 수 없습니다."_cp949});
  EXPECT_TRUE(login->isVisible());
  // Focus goes back to the name, ready for retyping.
  EXPECT_TRUE(login->edt_databasename->hasFocus());
  EXPECT_FALSE(dm_.db().connected());
}

TEST_F(PayeeImportWindowsTest, CancelEmptiesTheNameAndCloseEndsTheProgram) {
  auto login = openLogin();
  login->btn_Cancel->setFocus();
  QTest::mouseClick(login->btn_Cancel, Qt::LeftButton);
  EXPECT_EQ(login->edt_databasename->text(), QString());
  EXPECT_TRUE(login->edt_databasename->hasFocus());

  // Enter on "취소" empties and then moves on past it, round to the name.
  login->edt_databasename->setText(QStringLiteral("X"));
  login->btn_Cancel->setFocus();
  QTest::keyClick(login->btn_Cancel, Qt::Key_Return);
  EXPECT_EQ(login->edt_databasename->text(), QString());
  EXPECT_TRUE(login->edt_databasename->hasFocus());

  // Escape does nothing; "종료" ends the program.
  QTest::keyClick(login.get(), Qt::Key_Escape);
  // Escape on a plain QDialog would reject it and hide it; this login stays open and does not end
  // the program.
  EXPECT_TRUE(login->isVisible());
  EXPECT_EQ(terminations_, 0);
  login->btn_Close->setFocus();
  QTest::keyClick(login->btn_Close, Qt::Key_Return);
  // Exactly one end, from Enter on the close button.
  EXPECT_EQ(terminations_, 1);
  EXPECT_FALSE(login->isVisible());
}

// The press and the release are both made outside the button. The colour follows the press, but no
// click happens, so neither the close nor the confirm button acts.
TEST_F(PayeeImportWindowsTest, LoginButtonsShowTheirPress) {
  auto login = openLogin();
  for (controls::TOrvikButton* button : {login->btn_Cancel, login->btn_Close, login->btn_confirm}) {
    EXPECT_EQ(button->EndColor(), controls::kHouseEndColor);
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(-5, -5));  // outside: no click
    // The pressed colour shows on the press itself, before any release.
    EXPECT_EQ(button->EndColor(), controls::kHousePressedEndColor);
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(-5, -5));
    EXPECT_EQ(button->EndColor(), controls::kHouseEndColor);
  }
  EXPECT_EQ(terminations_, 0);
  EXPECT_TRUE(login->isVisible());
}

class PayeeMainWindowTest : public PayeeImportWindowsTest {
 protected:
  PayeeMainWindowTest() {
    // The pause after the grid is cleared is removed, so the load tests do not wait.
    window_.setPauseAfterClear(std::chrono::milliseconds(0));
    // The argument is ignored, and the sample file is returned whatever is asked for.
    window_.tool().chooseFile = [](const std::string&) { return kSampleFile; };
  }

  // The login that FormCreate shows answers with `name` as soon as its modal loop runs.
  void answerLogin(const QString& name) {
    // The answer is posted with a zero timer, so it runs once the login's modal loop handles
    // events. With the login as the timer's context, Qt drops the call if the login goes first.
    // The name is captured by value because the parameter ends with this function.
    window_.loginCreated = [name](Tkv_login_frm& login) {
      QTimer::singleShot(0, &login, [&login, name] {
        login.edt_databasename->setText(name);
        login.btn_confirmClick();
      });
    };
  }

  // window_ takes dm_ from the base fixture, which is built before any member of this class. Each
  // log line the window writes is appended to log_.
  Tkv_Mainfrm window_{dm_, [this](const std::string& line) { log_.push_back(line); }};
  std::vector<std::string> log_;
};

// A missing item and an empty item both give "", so a check against "" covers both.
std::string cell(const QTableWidget* grid, int row, int column) {
  const QTableWidgetItem* item = grid->item(row, column);
  return item == nullptr ? std::string() : text::fromQString(item->text());
}

TEST_F(PayeeMainWindowTest, LogsInThenLoadsAFileIntoTheGrid) {
  answerLogin(typedName());
  // FormCreate runs the login modally, and the answer posted by answerLogin confirms it.
  window_.FormCreate();
  EXPECT_FALSE(window_.terminated());
  ASSERT_TRUE(dm_.db().connected());
  window_.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
  EXPECT_EQ(window_.size(), QSize(622, 481));
  // Before any load, the grid has a single row.
  EXPECT_EQ(window_.grid->rowCount(), 1);
  EXPECT_EQ(text::fromQString(window_.grid->horizontalHeaderItem(5)->text()), "비고"_cp949);

  QTest::mouseClick(window_.btn_fileread, Qt::LeftButton);
  // The file load shows one message, the count of rows read.
  EXPECT_EQ(dialogs_.texts(), std::vector<std::string>{"6"});
  ASSERT_EQ(window_.grid->rowCount(), 6);
  EXPECT_EQ(cell(window_.grid, 0, 0), "1");
  EXPECT_EQ(cell(window_.grid, 0, 1), "김철수"_cp949);
  EXPECT_EQ(cell(window_.grid, 0, 3), "123-456-789012");
  // Column 5 carries a per-row status after the file load, the same text on each of the six rows.
  for (int row = 0; row < 6; ++row) EXPECT_EQ(cell(window_.grid, row, 5), "저장 성공"_cp949);

  QTest::mouseClick(window_.btn_databaseread, Qt::LeftButton);
  ASSERT_EQ(window_.grid->rowCount(), 6);
  // The database read refills the grid, so its first row differs from the file's first row.
  EXPECT_EQ(cell(window_.grid, 0, 1), "(주)한빛상사"_cp949);
  // The status column is left empty after a database read.
  EXPECT_EQ(cell(window_.grid, 0, 5), "");

  QTest::mouseClick(window_.btn_close, Qt::LeftButton);
  EXPECT_FALSE(window_.isVisible());
  // The close button also drops the connection that the login made.
  EXPECT_FALSE(dm_.db().connected());
}

// The close button on the first login ends with exit code 0 before the main window is ever shown.
TEST_F(PayeeMainWindowTest, CloseOnTheFirstLoginEndsBeforeTheWindowShows) {
  window_.loginCreated = [](Tkv_login_frm& login) {
    QTimer::singleShot(0, &login, [&login] { login.btn_CloseClick(); });
  };
  window_.FormCreate();
  EXPECT_TRUE(window_.terminated());
  EXPECT_EQ(window_.exitCode(), 0);
  EXPECT_FALSE(window_.isVisible());
}

// The hook only sets the name and posts nothing, yet FormCreate confirms on its own in headless
// mode. A refused name ends with exit code 1 after one message.
TEST_F(PayeeMainWindowTest, HeadlessConfirmsTheLoginOnceAndEndsWhenRefused) {
  window_.setHeadless(true);
  window_.loginCreated = [](Tkv_login_frm& login) {
    login.edt_databasename->setText(QStringLiteral("NO_SUCH_DATABASE"));
  };
  window_.FormCreate();
  EXPECT_TRUE(window_.terminated());
  EXPECT_EQ(window_.exitCode(), 1);
  EXPECT_EQ(dialogs_.texts(), std::vector<std::string>{"데이터베이스에 접속할 수 없습니다."_cp949});

  // A second window on the same dm_ shows that a refusal leaves dm_ free to connect later.
  Tkv_Mainfrm second(dm_, [](const std::string&) {});
  second.setHeadless(true);
  second.loginCreated = [this](Tkv_login_frm& login) {
    login.edt_databasename->setText(typedName());
  };
  second.FormCreate();
  EXPECT_FALSE(second.terminated());
  EXPECT_TRUE(dm_.db().connected());
}

}  // namespace
}  // namespace kovo::payee
