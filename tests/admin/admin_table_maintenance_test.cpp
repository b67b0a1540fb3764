// The table maintenance window's logic on a real database, and the table-restore script that
// recreates what its repair drops.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "admin/maintenance/table_maintenance.h"
#include "admin/maintenance/table_restore_script.h"
#include "platform/text.h"
#include "tests/admin/copy_fixture.h"
#include "tests/admin/lock_holder.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_application.h"
#include "tests/support/wait_for.h"

namespace kovo::admin {
namespace {

namespace fs = std::filesystem;

std::string Cp(std::string_view utf8) { return text::toCp949(utf8); }

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Waits for the script to end (at most 60 s) and returns whether it ended.
bool WaitFor(process::ProcessHandle& script) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (process::IsRunning(script)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// A program folder holding the script, the schema and a config.ini for the test database.
class TableMaintenanceTest : public ::testing::Test {
 protected:
  TableMaintenanceTest() {
    TestCoreApplication();
    fs::copy_file(KOVO_SOURCE_DIR "/admin/maintenance/TableRestore.sh", TableRestoreScriptPath());
    fs::copy_file(KOVO_SOURCE_DIR "/db/schema.sql", home_.path() + "/schema.sql");
    WriteLogin(database_.settings().user, "");
    MaintenanceEnvironment env{live(), unusedBackup_};
    env.serveEvents = [this] { ++served_; };
    env.writeLog = [](const std::string&) {};
    window_ = std::make_unique<TableMaintenance>(std::move(env));
  }

  db::Connection& live() { return database_.connection(); }

  void WriteLogin(const std::string& user, const std::string& password) {
    const db::Settings& settings = database_.settings();
    home_.writeDatabaseSection({{"HOST", settings.host},
                                {"PORT", settings.port},
                                {"NAME", settings.database},
                                {"USER", user},
                                {"PASSWORD", password}});
  }

  // A table that is listed but cannot be read any more.
  void Break(const std::string& table) {
    live().exec("INSERT INTO " + table + " () VALUES ()");
    live().exec("ALTER TABLE " + table + " DISCARD TABLESPACE");
  }

  std::vector<std::string> Statuses() {
    std::vector<std::string> rows;
    for (int row = 0; row < window_->grid().rows(); ++row) {
      rows.push_back(window_->grid().cell(row, 0) + "|" +
                     text::toUtf8(window_->grid().cell(row, 1)));
    }
    return rows;
  }

  std::vector<std::string> AllWith(const std::string& status) {
    std::vector<std::string> rows;
    db::Result tables = live().query("SHOW TABLES");
    while (tables.next()) {
      std::string name = tables.value(0);
      for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      rows.push_back(name + "|" + status);
    }
    return rows;
  }

  std::string DailyLog() {
    std::string all;
    for (const auto& entry : fs::directory_iterator(home_.path() + "/Log")) {
      all += ReadFile(entry.path());
    }
    return all;
  }

  TestConfigFolder home_;
  TestDatabase database_;
  db::Connection unusedBackup_;
  ScriptedDialogs dialogs_;
  ScopedDialogs useDialogs_{dialogs_};
  std::unique_ptr<TableMaintenance> window_;
  int served_ = 0;
};

// The test database is named kovo_t_..., which no instance-digit rule would know.
TEST_F(TableMaintenanceTest, ListsOptimisesAndChecksADatabaseOfAnyName) {
  window_->activate();
  EXPECT_EQ(window_->databaseName(), database_.name());
  EXPECT_EQ(Statuses(), AllWith("처리 대기"));

  window_->optimize();
  EXPECT_EQ(Statuses(), AllWith("처리 완료"));
  EXPECT_EQ(served_, window_->grid().rows());

  window_->checkStatus();
  EXPECT_EQ(Statuses(), AllWith("정상"));
  EXPECT_FALSE(window_->recoveryEnabled());

  window_->enterDatabaseBox();
  EXPECT_EQ(Statuses(), AllWith("처리 대기"));
  EXPECT_TRUE(dialogs_.texts().empty());
}

// The program ends (its event loops are told to end) while an OPTIMIZE waits for a table that
// another session has locked: the run stops at once, and its statement is ended on the server
// rather than left waiting for the lock.
TEST_F(TableMaintenanceTest, ProgramEndingDuringARunEndsItsStatement) {
  constexpr int kHoldMs = 6000;
  window_->activate();
  std::string lower = window_->grid().cell(0, 0);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const LockHolder holder(database_.settings(), {"LOCK TABLES `" + lower + "` WRITE"}, kHoldMs);
  const std::string waiting =
      "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE 'OPTIMIZE TABLE%' "
      "AND DB = " +
      live().quote(database_.name());
  // Polled without an event loop: once the program ends, none runs again.
  const auto eventually = [&](const std::string& count) {
    for (int tries = 0; tries < 100; ++tries) {
      if (Value(live(), waiting) == count) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  };
  QTimer::singleShot(0, [&] {
    EXPECT_TRUE(eventually("1"));
    QCoreApplication::exit(0);
  });
  QElapsedTimer took;
  took.start();

  window_->optimize();

  EXPECT_LT(took.elapsed(), kHoldMs / 2);
  EXPECT_FALSE(window_->running());
  EXPECT_EQ(Statuses(), AllWith("처리 대기"));
  EXPECT_TRUE(eventually("0"));
  EXPECT_TRUE(dialogs_.texts().empty());
}

TEST_F(TableMaintenanceTest, BrokenTableIsDroppedAndRecreatedByTheScript) {
  Break("allbank");

  window_->checkStatus();
  std::vector<std::string> expected = AllWith("정상");
  for (std::string& row : expected) {
    if (row.starts_with("ALLBANK|")) row = "ALLBANK|비정상테이블";
  }
  EXPECT_EQ(Statuses(), expected);
  EXPECT_TRUE(window_->recoveryEnabled());

  dialogs_.queueAnswer(DialogAnswer::kYes);
  dialogs_.queueAnswer(DialogAnswer::kOk);
  window_->recover();

  const std::vector<DialogRequest> asked = dialogs_.shown();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].text, Cp("[ALLBANK] 테이블 복구가 불가능합니다. 삭제 한 후 재생성 됩니다.\r\n "
                              "삭제 하시겠습니까?"));
  EXPECT_EQ(asked[0].title, "KOVO_SERVER");
  EXPECT_EQ(asked[0].buttons, DialogButtons::kYesNo);
  EXPECT_EQ(asked[1].text, Cp("삭제된 테이블을 재생성 합니다."));
  // Nobody waits for the script, yet it is reaped once it ends: no zombie stays.
  ASSERT_GT(window_->restoreScriptId(), 0);
  ASSERT_TRUE(WaitUntilReaped(window_->restoreScriptId(), 60000));

  EXPECT_EQ(Value(live(), "SELECT COUNT(*) FROM allbank"), "0");
  EXPECT_NE(DailyLog().find("TableRestore: missing tables of " + database_.name() + " recreated"),
            std::string::npos)
      << DailyLog();
  window_->checkStatus();
  EXPECT_EQ(Statuses(), AllWith("정상"));
  EXPECT_FALSE(window_->recoveryEnabled());

  // An optimisation run turns the repair off again.
  Break("bank");
  window_->checkStatus();
  EXPECT_TRUE(window_->recoveryEnabled());
  window_->optimize();
  EXPECT_FALSE(window_->recoveryEnabled());
  live().exec("DROP TABLE bank");
}

TEST_F(TableMaintenanceTest, RepairAnsweredNoDropsNothing) {
  Break("users");
  window_->checkStatus();
  dialogs_.clear();
  dialogs_.queueAnswer(DialogAnswer::kNo);

  window_->recover();

  EXPECT_EQ(dialogs_.texts().size(), 1u);
  EXPECT_EQ(window_->restoreScriptId(), 0);
  EXPECT_EQ(Value(live(), "SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = " +
                              live().quote(database_.name()) + " AND TABLE_NAME = 'users'"),
            "1");
  live().exec("DROP TABLE users");
}

// The login reaches the database client through a private option file, exactly as written in
// config.ini, whatever its characters.
TEST_F(TableMaintenanceTest, ScriptLogsInWithTheConfiguredPassword) {
  const std::string user = "kovo_pw_" + std::to_string(::getpid());
  const std::string password = "p\"a #ss\\w";
  db::Connection server(TestDatabase::serverSettings());
  server.connect();
  server.exec("DROP USER IF EXISTS " + server.quote(user) + "@'127.0.0.1'");
  server.exec("CREATE USER " + server.quote(user) + "@'127.0.0.1' IDENTIFIED BY " +
              server.quote(password));
  server.exec("GRANT ALL ON `" + database_.name() + "`.* TO " + server.quote(user) +
              "@'127.0.0.1'");
  WriteLogin(user, password);
  live().exec("DROP TABLE allbank");

  process::ProcessHandle script = StartTableRestore();
  ASSERT_FALSE(script.empty());
  ASSERT_TRUE(WaitFor(script));
  server.exec("DROP USER " + server.quote(user) + "@'127.0.0.1'");

  EXPECT_EQ(Value(live(), "SELECT COUNT(*) FROM allbank"), "0");
}

// With a stand-in client that records how it was called: the secret is in the option file,
// never among the arguments, and the option file is gone afterwards.
TEST_F(TableMaintenanceTest, ScriptKeepsThePasswordOffTheCommandLine) {
  const std::string bin = home_.path() + "/bin";
  fs::create_directory(bin);
  {
    std::ofstream client(bin + "/mariadb");
    client << "#!/bin/sh\n"
              "printf '%s\\n' \"$@\" > \""
           << home_.path()
           << "/arguments\"\n"
              "for a in \"$@\"; do case $a in --defaults-file=*) "
              "cp \"${a#--defaults-file=}\" \""
           << home_.path()
           << "/options\"; "
              "echo \"${a#--defaults-file=}\" > \""
           << home_.path()
           << "/options-path\";; esac; done\n"
              "cat > /dev/null\n";
  }
  fs::permissions(bin + "/mariadb", fs::perms::owner_all);
  const std::string path = std::getenv("PATH");
  ::setenv("PATH", (bin + ":" + path).c_str(), 1);
  WriteLogin("op", "s3 #cr\"et\\");

  process::ProcessHandle script = StartTableRestore();
  const bool ended = WaitFor(script);
  ::setenv("PATH", path.c_str(), 1);
  ASSERT_TRUE(ended);

  const std::string arguments = ReadFile(home_.path() + "/arguments");
  EXPECT_EQ(arguments.find("s3"), std::string::npos) << arguments;
  EXPECT_NE(arguments.find("--database=" + database_.name()), std::string::npos) << arguments;
  const std::string options = ReadFile(home_.path() + "/options");
  EXPECT_NE(options.find("password='s3 #cr\"et\\\\'"), std::string::npos) << options;
  EXPECT_NE(options.find("protocol=TCP"), std::string::npos) << options;
  std::string used = ReadFile(home_.path() + "/options-path");
  used.erase(used.find_last_not_of('\n') + 1);
  EXPECT_FALSE(fs::exists(used)) << used;
}

}  // namespace
}  // namespace kovo::admin
