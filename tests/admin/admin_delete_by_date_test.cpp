// The delete window's logic on a real database: what a run deletes, that nothing is gone before
// Save, and what Cancel and closing do.

#include <gtest/gtest.h>

#include <QDate>
#include <QElapsedTimer>
#include <string>
#include <vector>

#include "admin/maintenance/delete_by_date.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "tests/admin/copy_fixture.h"
#include "tests/admin/lock_holder.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_application.h"

namespace kovo::admin {
namespace {

// Grid cells and dialog texts are cp949, so expected UTF-8 literals are converted.
std::string Cp(std::string_view utf8) { return text::toCp949(utf8); }

class DeleteByDateTest : public ::testing::Test {
 protected:
  // The window works only on live. batchRows of 2 splits each delete into batches. The fixture
  // fills days 4 to 7 with transfers and results, and days 9 to 11 with state and counter rows.
  DeleteByDateTest() {
    TestCoreApplication();
    MaintenanceEnvironment env{live(), unusedBackup_};
    env.serveEvents = [this] { ++served_; };
    env.writeLog = [this](const std::string& line) { log_.push_back(line); };
    env.batchRows = 2;
    window_ = std::make_unique<DeleteByDate>(std::move(env));

    for (const char* day : {"20240104", "20240105", "20240106", "20240107"}) {
      for (int seqNo = 1; seqNo <= 3; ++seqNo) {
        InsertRequest(live(), "giche", day, seqNo, "4");
      }
      InsertRequest(live(), "icheresult", day, 1, "4");
    }
    for (const char* day : {"20240109", "20240110", "20240111"}) {
      Insert(live(), "startcms", {{"BANKID", "20"}, {"RECEIVEDATE", day}});
      Insert(live(), "descalloc", {{"maxdescno", "5"}, {"descdate", day}});
    }
    before_ = Snapshot();
  }

  db::Connection& live() { return database_.connection(); }

  // What the server sees: counts of the tables a run of group 0 touches.
  std::vector<std::string> Snapshot() {
    // Returns one row, "giche|icheresult|startcms|descalloc" as counts; before a run this is
    // "12|4|3|3".
    return QueryRows(live(),
                     "SELECT (SELECT COUNT(*) FROM giche), (SELECT COUNT(*) FROM icheresult), "
                     "(SELECT COUNT(*) FROM startcms), (SELECT COUNT(*) FROM descalloc)");
  }

  // Accepts the single question for days 5 to 6, then clears the dialogs so a test sees only what
  // follows.
  void RunGroupZero() {
    dialogs_.queueAnswer(DialogAnswer::kOk);
    ASSERT_TRUE(window_->run(0, QDate(2024, 1, 5), QDate(2024, 1, 6)));
    dialogs_.clear();
  }

  TestDatabase database_;
  db::Connection unusedBackup_;
  // The window's today is the 10th, so of the 9th to 11th state and counter rows only the 9th is
  // past.
  ManualClock clock_{QDateTime(QDate(2024, 1, 10), QTime(15, 30))};
  ScopedClock useClock_{clock_};
  ScriptedDialogs dialogs_;
  ScopedDialogs useDialogs_{dialogs_};
  std::unique_ptr<DeleteByDate> window_;
  std::vector<std::string> log_;
  std::vector<std::string> before_;
  int served_ = 0;
};

TEST_F(DeleteByDateTest, SaveDeletesTheRangeAndEveryPastDaysStateAndCounter) {
  RunGroupZero();

  // Eight tables; the last two are the state and the counter, which go by today rather than the
  // range.
  ASSERT_EQ(window_->grid().rows(), 8);
  for (int row = 0; row < 8; ++row) EXPECT_EQ(window_->grid().cell(row, 1), Cp("삭제완료"));
  EXPECT_EQ(window_->grid().cell(6, 0), "STARTCMS");
  EXPECT_EQ(window_->grid().cell(7, 0), "DESCALLOC");
  EXPECT_TRUE(window_->saveEnabled());
  // At least one served event for each of the eight tables.
  EXPECT_GE(served_, 8);
  // Nothing is gone before Save.
  EXPECT_EQ(Snapshot(), before_);

  EXPECT_TRUE(window_->save());

  EXPECT_EQ(dialogs_.texts(), std::vector<std::string>{Cp("정상적으로 처리되었습니다.")});
  EXPECT_EQ(QueryRows(live(), "SELECT DISTINCT SendDate FROM giche ORDER BY 1"),
            (std::vector<std::string>{"20240104", "20240107"}));
  // 12 becomes 6 and 4 becomes 2 for the two range days, and 3 becomes 2 for the one past day of
  // state and counter.
  EXPECT_EQ(Snapshot(), std::vector<std::string>{"6|2|2|2"});
  EXPECT_EQ(QueryRows(live(), "SELECT RECEIVEDATE FROM startcms ORDER BY 1"),
            (std::vector<std::string>{"20240110", "20240111"}));
  EXPECT_EQ(window_->grid().rows(), 0);
  EXPECT_FALSE(window_->saveEnabled());
}

// Another program holds a row of the range for a few seconds: the delete waits for it off the
// program's thread, whose timers keep firing meanwhile, and then does its work.
TEST_F(DeleteByDateTest, ADeleteWaitingOnAHeldRowLeavesTheProgramServed) {
  constexpr int kHoldMs = 3000;
  // Locks one GICHE row of the range for three seconds.
  const LockHolder holder(
      database_.settings(),
      {"START TRANSACTION",
       "SELECT * FROM giche WHERE SendDate = '20240105' AND SeqNo = 1 FOR UPDATE"},
      kHoldMs);
  QElapsedTimer held;
  held.start();
  const TickCounter ticking;

  RunGroupZero();

  // The run waited out the hold, less a 500 ms margin, while timers kept firing.
  EXPECT_GE(held.elapsed(), kHoldMs - 500);
  EXPECT_GE(ticking.ticks(), kHoldMs / TickCounter::kTickMs / 3);
  ASSERT_EQ(window_->grid().rows(), 8);
  for (int row = 0; row < 8; ++row) EXPECT_EQ(window_->grid().cell(row, 1), Cp("삭제완료"));
  EXPECT_TRUE(window_->save());
  EXPECT_EQ(Snapshot(), std::vector<std::string>{"6|2|2|2"});
}

TEST_F(DeleteByDateTest, CancelBringsNothingBackBecauseNothingWentAway) {
  RunGroupZero();

  // Cancel only drops the pending deletes, then disables itself.
  EXPECT_TRUE(window_->cancel());

  EXPECT_EQ(dialogs_.texts(), std::vector<std::string>{Cp("취소되었습니다.")});
  EXPECT_EQ(Snapshot(), before_);
  EXPECT_FALSE(window_->cancelEnabled());
}

TEST_F(DeleteByDateTest, CloseButtonAsksBeforeKeepingTheDeletes) {
  RunGroupZero();

  // Declining keeps the window open and the deletes pending.
  dialogs_.queueAnswer(DialogAnswer::kCancel);
  EXPECT_FALSE(window_->requestClose());
  EXPECT_EQ(dialogs_.texts(),
            std::vector<std::string>{
                Cp("종료할 경우 삭제한 자료를 영구히 삭제합니다. 종료하시겠습니까?")});
  EXPECT_EQ(Snapshot(), before_);

  dialogs_.queueAnswer(DialogAnswer::kOk);
  // Accepting closes the window and keeps the deletes.
  EXPECT_TRUE(window_->requestClose());
  EXPECT_EQ(Snapshot(), std::vector<std::string>{"6|2|2|2"});

  dialogs_.clear();
  EXPECT_TRUE(window_->requestClose());  // nothing pending: no question
  EXPECT_TRUE(dialogs_.texts().empty());
}

// The server ends the window's session while the deletes wait (a restart, its idle timeout):
// they are rolled back, and Save must not report them kept.
TEST_F(DeleteByDateTest, SaveAfterTheSessionWasLostSaysItFailed) {
  RunGroupZero();
  const std::string own = Value(live(), "SELECT CONNECTION_ID()");
  // Ends every other session on the test database, the window's included, so its pending deletes
  // are rolled back by the server.
  for (const std::string& id :
       QueryRows(live(), "SELECT ID FROM information_schema.PROCESSLIST WHERE DB = " +
                             live().quote(database_.name()) + " AND ID <> " + own)) {
    live().exec("KILL CONNECTION " + id);
  }

  EXPECT_TRUE(window_->save());

  // Save reports failure, live is unchanged, and Save is disabled afterwards.
  EXPECT_EQ(dialogs_.texts(), std::vector<std::string>{Cp("정상적으로 처리되지 않았습니다.")});
  EXPECT_EQ(Snapshot(), before_);
  EXPECT_FALSE(window_->saveEnabled());
}

TEST_F(DeleteByDateTest, FailingStatementStopsTheRunAndLeavesTheChoiceToTheOperator) {
  // Makes the fifth table of group 0 fail.
  live().exec("DROP TABLE icheresult_102");
  dialogs_.queueAnswer(DialogAnswer::kOk);

  window_->run(0, QDate(2024, 1, 5), QDate(2024, 1, 6));

  const std::vector<DialogRequest> shown = dialogs_.shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].icon, DialogIcon::kError);
  EXPECT_NE(shown[1].text.find("icheresult_102"), std::string::npos) << shown[1].text;
  // The grid stops at the failing table, still marked as started; the four before it are marked
  // done.
  ASSERT_EQ(window_->grid().rows(), 5);
  EXPECT_EQ(window_->grid().cell(4, 0), "ICHERESULT_102");
  EXPECT_EQ(window_->grid().cell(4, 1), Cp("삭제시작"));
  EXPECT_EQ(window_->grid().cell(3, 1), Cp("삭제완료"));

  // The operator may drop the four finished deletes; Cancel brings every count back.
  EXPECT_TRUE(window_->cancel());
  EXPECT_EQ(Snapshot(), before_);
}

TEST_F(DeleteByDateTest, DeclinedQuestionDeletesNothing) {
  dialogs_.queueAnswer(DialogAnswer::kCancel);

  window_->run(0, QDate(2024, 1, 5), QDate(2024, 1, 6));

  // A declined question lists nothing and leaves nothing to save, so closing asks nothing.
  EXPECT_EQ(window_->grid().rows(), 0);
  EXPECT_FALSE(window_->saveEnabled());
  EXPECT_TRUE(window_->requestClose());
}

TEST_F(DeleteByDateTest, ReRequestsGoByTheDateOfTheNoticeTheyAskFor) {
  // Number 1's send date is in the range but its notice date is not. Number 2 is the other way
  // round.
  InsertRequest(live(), "draft_order", "20240105", 1, "4", {{"DRAFT_SENDDATE", "20231231"}});
  InsertRequest(live(), "draft_order", "20240201", 2, "4", {{"DRAFT_SENDDATE", "20240106"}});
  dialogs_.queueAnswer(DialogAnswer::kOk);

  window_->run(1, QDate(2024, 1, 5), QDate(2024, 1, 6));
  window_->save();

  // Group 1 deletes by the notice date: number 2 goes and number 1 stays.
  EXPECT_EQ(QueryRows(live(), "SELECT SeqNo FROM draft_order"), std::vector<std::string>{"1"});
}

}  // namespace
}  // namespace kovo::admin
