// The payee migration chosen from the menu, without a window: old payees copied into daesang as
// they are, quotes and all, and a copy that a failing row ends.

#include <gtest/gtest.h>

#include "platform/text.h"
#include "server/app/operator_panel.h"
#include "server/database/connect_db.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_application.h"
#include "tests/support/test_database.h"

namespace kovo::app {
namespace {

// The three screen calls do nothing, so the panel runs its menu commands without any window.
class NoScreen final : public OperatorScreen {
 public:
  void ShowLoginPanel() override {}
  void OpenDatabaseSettings() override {}
  void CloseMainWindow() override {}
};

class PayeeMigrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.writeDatabaseSectionFor(database_.settings());
    // An ASSERT in SetUp stops the test before its body if the core cannot connect.
    ASSERT_TRUE(database::ConnectDB(core_.database().Mydb1(), ""));
  }

  // Each row comes back with its columns joined by "|", as the expectations below are built.
  std::vector<std::string> payees() {
    return QueryRows(database_.connection(), "SELECT * FROM daesang");
  }

  QCoreApplication& application_ = TestCoreApplication();
  TestDatabase database_;
  TestConfigFolder folder_;
  ScriptedDialogs dialogs_;
  ScopedDialogs useDialogs_{dialogs_};
  ServerCore core_;
  NoScreen screen_;
  // panel_ takes core_ and screen_, so it is declared after both.
  OperatorPanel panel_{core_, screen_};
};

TEST_F(PayeeMigrationTest, CopiesEveryOldPayeeAsItIs) {
  db::Connection& sql = database_.connection();
  // This row, already in daesang before the migration, is expected to stay first and unchanged.
  sql.exec("INSERT INTO daesang VALUES ('NOW', '111', '03', '1', '010', '1234', '5678')");
  struct OldPayee {
    std::string name, account, bank, resident;
  };
  // These values hold a quote, a non-ASCII name, a backslash and empty fields. Each is expected
  // back byte for byte.
  const OldPayee old[] = {{"O'BRIEN", "1002-003", "20", "7001011234567"},
                          {"홍길동"_cp949, "5556667778", "04", "8002021234567"},
                          {"BACK\\SLASH", "1", "", ""}};
  for (const OldPayee& payee : old) {
    sql.exec("INSERT INTO daesang_old VALUES (" + sql.quote(payee.name) + ", " +
             sql.quote(payee.account) + ", " + sql.quote(payee.bank) + ", " +
             sql.quote(payee.resident) + ")");
  }

  // The migration runs within this call, so the checks right after it see its result.
  panel_.Choose(MenuCommand::kPayeeMigration);

  EXPECT_TRUE(dialogs_.texts().empty());
  std::vector<std::string> expected = {"NOW|111|03|1|010|1234|5678"};
  for (const OldPayee& payee : old) {
    // The four old columns are followed by three empty ones. That makes seven columns, the same
    // count as the "NOW" row.
    expected.push_back(payee.name + "|" + payee.account + "|" + payee.bank + "|" + payee.resident +
                       "|||");
  }
  EXPECT_EQ(payees(), expected);
}

TEST_F(PayeeMigrationTest, AFailingRowEndsTheCopyAndKeepsTheRowsBefore) {
  db::Connection& sql = database_.connection();
  sql.exec(
      "INSERT INTO daesang_old VALUES ('FIRST', '1', '03', '1'), ('STOP', '2', '03', '2'), "
      "('LAST', '3', '03', '3')");
  // The trigger refuses only the row named STOP, with a message of its own.
  sql.exec(
      "CREATE TRIGGER refuse_stop BEFORE INSERT ON daesang FOR EACH ROW "
      "IF NEW.NAME = 'STOP' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'payee refused'; "
      "END IF");

  panel_.Choose(MenuCommand::kPayeeMigration);

  // The server's own message text is what the operator is shown.
  EXPECT_EQ(dialogs_.texts(), std::vector<std::string>{"payee refused"});
  // The copy stops at STOP: LAST is never copied, and FIRST, stored before it, is kept.
  EXPECT_EQ(payees(), std::vector<std::string>{"FIRST|1|03|1|||"});
}

}  // namespace
}  // namespace kovo::app
