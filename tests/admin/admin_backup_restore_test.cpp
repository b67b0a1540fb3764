// The backup and restore windows' logic on two real databases: what a run copies and deletes,
// what it asks and shows, and what Save, Cancel and closing keep.

#include <gtest/gtest.h>

#include <QDate>
#include <QElapsedTimer>
#include <algorithm>
#include <string>
#include <vector>

#include "admin/maintenance/backup_restore.h"
#include "platform/text.h"
#include "tests/admin/copy_fixture.h"
#include "tests/admin/lock_holder.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_application.h"

namespace kovo::admin {
namespace {

const QDate kFrom(2024, 1, 5);
const QDate kTo(2024, 1, 6);
// SQL filter for the same two days as kFrom and kTo. FillDays's 4th and 7th fall outside it, so
// they show what a run must leave alone.
constexpr const char* kInRange = "SendDate BETWEEN '20240105' AND '20240106'";

// Dialog and log texts are compared as cp949 bytes, so each UTF-8 literal is converted first.
std::string Cp(std::string_view utf8) { return text::toCp949(utf8); }

class BackupRestoreTest : public TwoDatabasesTest {
 protected:
  // Makes the test application before any window exists, and points the backup connection at the
  // fixture's second database.
  BackupRestoreTest() {
    TestCoreApplication();
    backupConnection_.setSettings(backup_.settings());
  }

  // serveEvents counts each call and then runs duringEvents_, so a test can look at or poke the
  // window in the middle of a run. batchRows of 2 splits a copy into several batches; for example,
  // GICHE's 6 rows in range go in three batches, seen as 2, 4 and 6.
  std::unique_ptr<BackupRestore> Window(BackupRestore::Kind kind) {
    MaintenanceEnvironment env{live(), backupConnection_};
    env.backupDatabase = backup_.name();
    env.serveEvents = [this] {
      ++served_;
      if (duringEvents_) duringEvents_();
    };
    env.writeLog = [this](const std::string& line) { log_.push_back(line); };
    env.batchRows = 2;
    auto window = std::make_unique<BackupRestore>(kind, std::move(env));
    EXPECT_TRUE(window->open());
    return window;
  }

  // Transfers and a counter of four days, in `connection`.
  void FillDays(db::Connection& connection) {
    // Each day gets three GICHE rows with flag "4", one CMSJICHE102 row and one counter row. Over
    // four days that is 12 GICHE rows, 6 of them in range.
    for (const char* day : {"20240104", "20240105", "20240106", "20240107"}) {
      for (int seqNo = 1; seqNo <= 3; ++seqNo) {
        InsertRequest(connection, "giche", day, seqNo, "4", {{"ErrCode", "0000"}});
      }
      InsertRequest(connection, "cmsjiche102", day, 9, "2");
      Insert(connection, "descalloc", {{"maxdescno", "20"}, {"descdate", day}});
    }
  }

  // Each grid row becomes "table|status|description". The status and description cells are cp949,
  // so they are turned into UTF-8 to compare with readable literals.
  std::vector<std::string> Grid(BackupRestore& window) {
    std::vector<std::string> rows;
    MaintenanceGrid& grid = window.grid();
    for (int row = 0; row < grid.rows(); ++row) {
      rows.push_back(grid.cell(row, 0) + "|" + text::toUtf8(grid.cell(row, 1)) + "|" +
                     text::toUtf8(grid.cell(row, 2)));
    }
    return rows;
  }

  // Answers are given in the order the window shows its dialogs.
  void Answer(std::initializer_list<DialogAnswer> answers) {
    for (DialogAnswer answer : answers) dialogs_.queueAnswer(answer);
  }

  db::Connection backupConnection_;
  ScriptedDialogs dialogs_;
  ScopedDialogs useDialogs_{dialogs_};
  std::vector<std::string> log_;
  int served_ = 0;
  std::function<void()> duringEvents_;
};

TEST_F(BackupRestoreTest, BackupCopiesTheRangeAndDeletesExactlyWhatWasCopied) {
  FillDays(live());
  const std::vector<std::string> liveRange = Dump(live(), "giche", kInRange);
  auto window = Window(BackupRestore::Kind::kBackup);
  // The first OK accepts the backup question and the second accepts the delete question.
  Answer({DialogAnswer::kOk, DialogAnswer::kOk});
  std::vector<RunProgress> seen;  // what the window shows while it serves events
  // Records the progress shown at each served event, so the batch steps can be checked afterwards.
  duringEvents_ = [&] { seen.push_back(window->progress()); };

  // Group 1 is the transfer tables and the counter, the seven rows listed below.
  ASSERT_TRUE(window->run(1, kFrom, kTo));

  EXPECT_EQ(Grid(*window), (std::vector<std::string>{
                               "CMSJICHE102|백업완료|주류수납이체자료",
                               "CMSJICHE103|백업완료|주류지급이체자료",
                               "GICHE|백업완료|일반이체자료",
                               "ICHERESULT|백업완료|일반이체처리결과조회자료",
                               "ICHERESULT_102|백업완료|주류수납이체결과조회자료",
                               "ICHERESULT_103|백업완료|주류지급이체결과조회자료",
                               "DESCALLOC|백업완료|전문번호자료",
                           }));
  const std::vector<DialogRequest> asked = dialogs_.shown();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].text, Cp("해당 자료를 백업하시겠습니까?"));
  EXPECT_EQ(asked[0].title, Cp("확인"));
  // The delete question breaks its lines with "\r" and offers OK and Cancel.
  EXPECT_EQ(asked[1].text, Cp("해당 자료를 백업한 후 이전 자료를 삭제하시겠습니까?\r[확인] 버튼을 "
                              "click 하면 해당 자료가 삭제되며\r프로그램에 나타나지 않게됩니다."));
  EXPECT_EQ(asked[1].buttons, DialogButtons::kOkCancel);

  // The backup holds exactly the live rows of the range, no more and no fewer.
  EXPECT_EQ(Dump(backup(), "giche"), liveRange);
  // Only the days outside the range stay live.
  EXPECT_EQ(QueryRows(live(), "SELECT DISTINCT SendDate FROM giche ORDER BY 1"),
            (std::vector<std::string>{"20240104", "20240107"}));
  EXPECT_EQ(QueryRows(live(), "SELECT SendDate FROM cmsjiche102 ORDER BY 1"),
            (std::vector<std::string>{"20240104", "20240107"}));
  // The counter is copied with the range and never deleted.
  EXPECT_EQ(QueryRows(backup(), "SELECT descdate FROM descalloc ORDER BY 1"),
            (std::vector<std::string>{"20240105", "20240106"}));
  EXPECT_EQ(Value(live(), "SELECT COUNT(*) FROM descalloc"), "4");
  // At least one served event for each of the seven tables.
  EXPECT_GE(served_, 7);
  // Copy of GICHE (6 rows in batches of 2), then its delete step.
  EXPECT_NE(std::find(seen.begin(), seen.end(), RunProgress{"GICHE", 2, 6}), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), RunProgress{"GICHE", 6, 6}), seen.end());
  // A clean run writes nothing to the log.
  EXPECT_TRUE(log_.empty());
  EXPECT_FALSE(window->running());
  // After the run the progress is back to its default value.
  EXPECT_EQ(window->progress(), RunProgress());
}

TEST_F(BackupRestoreTest, DeclinedDeleteAndCancelledRunLeaveLiveAlone) {
  FillDays(live());
  const std::vector<std::string> before = Dump(live(), "giche");
  auto window = Window(BackupRestore::Kind::kBackup);

  // The copy is accepted and the delete is declined, so live keeps all its rows while the backup
  // still gets the 6 rows in range.
  Answer({DialogAnswer::kOk, DialogAnswer::kCancel});
  window->run(1, kFrom, kTo);
  EXPECT_EQ(Dump(live(), "giche"), before);
  EXPECT_EQ(Value(backup(), "SELECT COUNT(*) FROM giche"), "6");

  dialogs_.clear();
  // Cancelling the first question of group 3 ends the run before anything is listed: one dialog
  // and an empty grid.
  Answer({DialogAnswer::kCancel});
  window->run(3, kFrom, kTo);
  EXPECT_EQ(dialogs_.texts().size(), 1u);
  EXPECT_EQ(window->grid().rows(), 0);
}

TEST_F(BackupRestoreTest, TableWhoseCopyFailedKeepsItsLiveRows) {
  FillDays(live());
  // Gives one in-range GICHE row a value too long for the backup column narrowed on the next line,
  // so GICHE's copy fails partway through.
  live().exec("UPDATE giche SET CmsCode = 'TOO LONG' WHERE SendDate = '20240106' AND SeqNo = 3");
  backup().exec("ALTER TABLE giche MODIFY CmsCode VARCHAR(2)");
  auto window = Window(BackupRestore::Kind::kBackup);
  Answer({DialogAnswer::kOk, DialogAnswer::kOk});

  window->run(1, kFrom, kTo);

  // Row 2 is GICHE, in the grid order of the first test; its status sends the operator to the log.
  EXPECT_EQ(text::toUtf8(window->grid().cell(2, 1)), "백업로그확인");
  // A table whose copy failed is not deleted, so all 6 of its live rows in range remain.
  // CMSJICHE102, which copied, loses its rows in range.
  EXPECT_EQ(Value(live(), std::string("SELECT COUNT(*) FROM giche WHERE ") + kInRange), "6");
  EXPECT_EQ(Value(live(), std::string("SELECT COUNT(*) FROM cmsjiche102 WHERE ") + kInRange), "0");
  // Two lines: the copy failure, then the refusal to delete GICHE over the range.
  ASSERT_EQ(log_.size(), 2u);
  EXPECT_TRUE(log_[0].starts_with(Cp("백업 실패(일반이체)"))) << text::toUtf8(log_[0]);
  EXPECT_EQ(log_[1], Cp("백업자료 삭제 오류 : GICHE 20240105 부터 20240106 까지"));
}

TEST_F(BackupRestoreTest, SettingsGroupCopiesWholeTablesWithoutDeleteQuestion) {
  Insert(live(), "bank", {{"BANKID", "20"}, {"MOBANKNO", "1002"}, {"BankName", "우리"_cp949}});
  Insert(live(), "allbank", {{"bankid", "20"}, {"bankname", "x"}});
  auto window = Window(BackupRestore::Kind::kBackup);
  // One OK answers the only question; a whole-table group asks nothing about deleting.
  Answer({DialogAnswer::kOk});

  window->run(0, kFrom, kTo);

  // The settings group lists nine tables when backing up. ALLBANK is left out, so its live row is
  // not copied.
  EXPECT_EQ(window->grid().rows(), 9);  // no ALLBANK in a backup
  EXPECT_EQ(window->grid().cell(0, 0), "BANK");
  EXPECT_EQ(dialogs_.texts().size(), 1u);
  EXPECT_EQ(Dump(backup(), "bank"), Dump(live(), "bank"));
  EXPECT_EQ(Value(backup(), "SELECT COUNT(*) FROM allbank"), "0");
}

TEST_F(BackupRestoreTest, ErrorStopsTheRunAtItsTable) {
  FillDays(live());
  // Removing a live table makes the second table of group 1 fail.
  live().exec("DROP TABLE cmsjiche103");
  auto window = Window(BackupRestore::Kind::kBackup);
  Answer({DialogAnswer::kOk});

  window->run(1, kFrom, kTo);

  // The run stops at the failing table, whose status stays at its start value. No later tables are
  // listed.
  EXPECT_EQ(Grid(*window), (std::vector<std::string>{"CMSJICHE102|백업완료|주류수납이체자료",
                                                     "CMSJICHE103|백업시작|주류지급이체자료"}));
  const std::vector<DialogRequest> shown = dialogs_.shown();
  ASSERT_EQ(shown.size(), 2u);  // the question, then the error; no delete question
  EXPECT_EQ(shown[1].icon, DialogIcon::kError);
  EXPECT_NE(shown[1].text.find("cmsjiche103"), std::string::npos) << shown[1].text;
  // With no delete question, CMSJICHE102 keeps all four of its days live.
  EXPECT_EQ(Value(live(), "SELECT COUNT(*) FROM cmsjiche102"), "4");
}

TEST_F(BackupRestoreTest, BackupDatabaseThatCannotBeOpenedKeepsTheWindowClosed) {
  TestConfigFolder noConfig;  // no config.ini: the connection keeps its settings
  db::Settings unreachable = backup_.settings();
  // Port "1" makes the backup server unreachable.
  unreachable.port = "1";
  backupConnection_.setSettings(unreachable);
  MaintenanceEnvironment env{live(), backupConnection_};
  env.backupDatabase = backup_.name();
  BackupRestore window(BackupRestore::Kind::kBackup, env);

  // Opening fails and tells the operator to check the backup database settings.
  EXPECT_FALSE(window.open());
  EXPECT_EQ(dialogs_.texts(), std::vector<std::string>{Cp("백업 데이타베이스 설정을 왁인하세요")});
}

// A "backup" that is the live database itself would find every row copied already and then
// delete them all; neither window works on it.
TEST_F(BackupRestoreTest, BackupConnectionThatReachesTheLiveDatabaseIsRefused) {
  FillDays(live());
  const std::vector<std::string> before = Dump(live(), "giche");
  // Backup settings and database name both lead to the live database.
  backupConnection_.setSettings(live_.settings());
  for (BackupRestore::Kind kind : {BackupRestore::Kind::kBackup, BackupRestore::Kind::kRestore}) {
    MaintenanceEnvironment env{live(), backupConnection_};
    env.backupDatabase = live_.name();
    BackupRestore window(kind, env);
    dialogs_.clear();
    // Any question is accepted, so only the window's own checks can stop the run.
    dialogs_.setDefaultAnswer(DialogAnswer::kOk);

    const bool opened = window.open();
    window.run(1, kFrom, kTo);

    // Backup refuses already at open. Restore opens but refuses at run. Either way nothing is
    // listed and live is unchanged.
    EXPECT_EQ(opened, kind == BackupRestore::Kind::kRestore);
    EXPECT_EQ(window.grid().rows(), 0);
    EXPECT_EQ(Dump(live(), "giche"), before);
  }
  EXPECT_EQ(dialogs_.texts().size(), 3u);  // the restore's open error, question, run error
}

TEST_F(BackupRestoreTest, CommandsDuringARunAreRefused) {
  FillDays(live());
  auto window = Window(BackupRestore::Kind::kRestore);
  std::vector<bool> accepted;
  // Tries run, close and save in the middle of a run; each must return false while Save stays
  // disabled.
  duringEvents_ = [&] {
    accepted.push_back(window->run(1, kFrom, kTo));
    accepted.push_back(window->close());
    accepted.push_back(window->save());
    EXPECT_TRUE(window->running());
    EXPECT_FALSE(window->saveEnabled());
  };
  // OK starts the restore and Cancel declines deleting the backup rows.
  Answer({DialogAnswer::kOk, DialogAnswer::kCancel});

  window->run(3, kFrom, kTo);

  ASSERT_FALSE(accepted.empty());
  EXPECT_EQ(std::count(accepted.begin(), accepted.end(), true), 0);
  // Once the run is over, the restore's pending Save becomes available.
  EXPECT_TRUE(window->saveEnabled());
}

// The live row of number 1 has its answer; the backup still holds it as acknowledged. Number 2
// is only in the backup. The counter of the 5th is higher live than in the backup, that of the
// 6th lower.
class RestoreTest : public BackupRestoreTest {
 protected:
  RestoreTest() {
    InsertRequest(live(), "giche", "20240105", 1, "4", {{"ErrCode", "0000"}, {"Remain", "900"}});
    InsertRequest(backup(), "giche", "20240105", 1, "2");
    InsertRequest(backup(), "giche", "20240105", 2, "4", {{"ErrCode", "E001"}});
    Insert(live(), "descalloc", {{"maxdescno", "50"}, {"descdate", "20240105"}});
    Insert(live(), "descalloc", {{"maxdescno", "10"}, {"descdate", "20240106"}});
    Insert(backup(), "descalloc", {{"maxdescno", "30"}, {"descdate", "20240105"}});
    Insert(backup(), "descalloc", {{"maxdescno", "40"}, {"descdate", "20240106"}});
  }

  // Rows come as "SeqNo|sr_flag|ErrCode|Remain"; an unset Remain leaves nothing after the last
  // bar, as in "2|4|E001|".
  std::vector<std::string> LiveTransfers() {
    return QueryRows(live(), "SELECT SeqNo, sr_flag, ErrCode, Remain FROM giche ORDER BY SeqNo");
  }
  std::vector<std::string> LiveCounter() {
    return QueryRows(live(), "SELECT descdate, maxdescno FROM descalloc ORDER BY descdate");
  }
};

TEST_F(RestoreTest, SaveKeepsNewerLiveRowsAndNeverLowersTheCounter) {
  auto window = Window(BackupRestore::Kind::kRestore);
  // The restore is accepted and the backup-side delete is declined.
  Answer({DialogAnswer::kOk, DialogAnswer::kCancel});

  window->run(1, kFrom, kTo);

  // Row 2 is GICHE.
  EXPECT_EQ(text::toUtf8(window->grid().cell(2, 1)), "복구완료");
  EXPECT_TRUE(window->saveEnabled());
  // Not saved yet: nobody else sees the restored row, but the raised counter is there at once.
  EXPECT_EQ(LiveTransfers(), std::vector<std::string>{"1|4|0000|900"});
  // Each day's counter takes the higher value. The 5th keeps live's 50 rather than the backup's
  // 30, and the 6th rises from 10 to 40.
  EXPECT_EQ(LiveCounter(), (std::vector<std::string>{"20240105|50", "20240106|40"}));

  dialogs_.clear();
  EXPECT_TRUE(window->save());

  EXPECT_EQ(dialogs_.texts(), std::vector<std::string>{Cp("정상적으로 처리되었습니다.")});
  // Save adds number 2 from the backup. Number 1 keeps live's answered version, flag 4 with Remain
  // 900, not the backup's flag 2.
  EXPECT_EQ(LiveTransfers(), (std::vector<std::string>{"1|4|0000|900", "2|4|E001|"}));
  EXPECT_EQ(LiveCounter(), (std::vector<std::string>{"20240105|50", "20240106|40"}));
  EXPECT_FALSE(window->saveEnabled());
  // Save clears the grid and disables itself.
  EXPECT_EQ(window->grid().rows(), 0);
}

// Another program holds a day's counter row for a few seconds: the restore waits for it off the
// program's thread, whose timers keep firing meanwhile, and then raises it.
TEST_F(RestoreTest, ARestoreWaitingOnAHeldRowLeavesTheProgramServed) {
  constexpr int kHoldMs = 3000;
  auto window = Window(BackupRestore::Kind::kRestore);
  // Locks the 6th's counter row, the one the restore must raise from 10 to 40, for three seconds.
  const LockHolder holder(
      live_.settings(),
      {"START TRANSACTION", "SELECT * FROM descalloc WHERE descdate = '20240106' FOR UPDATE"},
      kHoldMs);
  QElapsedTimer held;
  held.start();
  const TickCounter ticking;
  Answer({DialogAnswer::kOk, DialogAnswer::kCancel});

  window->run(1, kFrom, kTo);

  // The run lasted at least the hold, less a 500 ms margin.
  EXPECT_GE(held.elapsed(), kHoldMs - 500);
  // The program's timers fired at least a third as often as they would have over the hold while
  // the restore waited.
  EXPECT_GE(ticking.ticks(), kHoldMs / TickCounter::kTickMs / 3);
  EXPECT_EQ(Grid(*window).back(), "DESCALLOC|복구완료|전문번호자료");
  // After the wait the 6th still ends at 40.
  EXPECT_EQ(LiveCounter(), (std::vector<std::string>{"20240105|50", "20240106|40"}));
}

TEST_F(RestoreTest, CancelUndoesTheRestoreAndItsDeleteButNotTheCounter) {
  auto window = Window(BackupRestore::Kind::kRestore);
  // Both questions are accepted, so the backup-side delete is pending as well.
  Answer({DialogAnswer::kOk, DialogAnswer::kOk});
  const std::vector<std::string> backupRows = Dump(backup(), "giche");

  window->run(1, kFrom, kTo);
  EXPECT_EQ(Dump(backup(), "giche"), backupRows);  // its delete waits for Save as well

  dialogs_.clear();
  // Cancel rolls back the restore and the delete that was waiting for Save.
  EXPECT_TRUE(window->cancel());

  EXPECT_EQ(dialogs_.texts(), std::vector<std::string>{Cp("취소되었습니다.")});
  // Number 2 is gone from live again.
  EXPECT_EQ(LiveTransfers(), std::vector<std::string>{"1|4|0000|900"});
  EXPECT_EQ(Dump(backup(), "giche"), backupRows);
  // The raised counter stays at 40.
  EXPECT_EQ(LiveCounter(), (std::vector<std::string>{"20240105|50", "20240106|40"}));
}

TEST_F(RestoreTest, SavedDeleteTakesOnlyTheBackupRowsNowIdenticalInLive) {
  auto window = Window(BackupRestore::Kind::kRestore);
  Answer({DialogAnswer::kOk, DialogAnswer::kOk});

  window->run(1, kFrom, kTo);
  // Save carries out the delete that was accepted above.
  window->save();

  // Number 2 was restored as it is and leaves the backup; number 1 stayed newer live, so the
  // backup's older copy is kept.
  EXPECT_EQ(QueryRows(backup(), "SELECT SeqNo, sr_flag FROM giche"),
            std::vector<std::string>{"1|2"});
}

TEST_F(RestoreTest, ClosingKeepsWhatWasRestored) {
  auto window = Window(BackupRestore::Kind::kRestore);
  // OK restores and Cancel declines the backup-side delete; Save is left pending.
  Answer({DialogAnswer::kOk, DialogAnswer::kCancel});
  window->run(1, kFrom, kTo);

  // Closing without Save keeps the restored rows and disconnects from the backup.
  EXPECT_TRUE(window->close());

  EXPECT_EQ(LiveTransfers(), (std::vector<std::string>{"1|4|0000|900", "2|4|E001|"}));
  EXPECT_FALSE(backupConnection_.connected());
}

TEST_F(RestoreTest, RestoreRunsInGroupZeroStartWithAllBanks) {
  // ALLBANK exists only in the backup here.
  Insert(backup(), "allbank", {{"bankid", "20"}, {"bankname", "bank"}});
  auto window = Window(BackupRestore::Kind::kRestore);
  Answer({DialogAnswer::kOk});

  window->run(0, kFrom, kTo);

  // A group 0 restore lists ten tables, one more than a backup, with ALLBANK first.
  EXPECT_EQ(window->grid().rows(), 10);
  EXPECT_EQ(Grid(*window)[0], "ALLBANK|복구완료|모든은행자료");
  window->save();
  // After Save, live's ALLBANK holds the backup's row.
  EXPECT_EQ(QueryRows(live(), "SELECT bankid, bankname FROM allbank"),
            std::vector<std::string>{"20|bank"});
}

}  // namespace
}  // namespace kovo::admin
