/*
 * Tests MessageNumbering and the range reservation against a test database under a manual clock.
 * Each call reads today's counter in descalloc and writes it back raised. Every call shares one
 * BusyFlag, which must be free after it, unless another holder kept it. A before-update hook with
 * a second connection plays another writer between the read and the update. Results are a number,
 * -1 for busy, a conflict or a failure, and -2 for a range that is refused. Threads with
 * connections of their own check that no number is handed out twice.
 */
#include "server/numbering/message_numbering.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "server/numbering/number_range_reservation.h"
#include "tests/support/recording_log.h"
#include "tests/support/test_database.h"

namespace kovo::numbering {
namespace {

using namespace std::chrono_literals;

// Must match the date the constructor sets on the clock, since Counter reads the row of this date.
constexpr const char* kToday = "20240315";

class MessageNumberingTest : public ::testing::Test {
 protected:
  // Members are built in declaration order. The ManualClock exists before ScopedClock installs it,
  // and numbering_ comes after the database, log and flag it is given.
  MessageNumberingTest() : clock_(QDateTime(QDate(2024, 3, 15), QTime(9, 0))), useClock_(clock_) {}

  void Exec(const std::string& sql) { db_.connection().exec(sql); }
  std::string Counter() {
    db::Result result = db_.connection().query(
        std::string("select maxdescno from descalloc where descdate = '") + kToday + "'");
    // "(no row)" tells a missing row for today apart from any stored value.
    return result.next() ? result.value(0) : "(no row)";
  }

  TestDatabase db_;
  ManualClock clock_;
  ScopedClock useClock_;
  RecordingLog log_;
  BusyFlag flag_;
  MessageNumbering numbering_{db_.connection(), log_, flag_};
};

TEST_F(MessageNumberingTest, FirstNumberOfANewDayIsOneThenTwo) {
  // The previous day's counter of 77 plays no part. Today's first number is 1.
  Exec("insert into descalloc values (77, '20240314')");
  EXPECT_EQ(numbering_.GetNextDescNo(1), 1);
  EXPECT_EQ(Counter(), "1");
  EXPECT_EQ(numbering_.GetNextDescNo(1), 2);
  EXPECT_EQ(Counter(), "2");
  EXPECT_TRUE(flag_.IsFree());
  EXPECT_TRUE(log_.lines().empty());
}

// Another writer, or a failing statement, between the read and the update: the call gives -1,
// the flag is free again and the counter holds only what the other writer put there.
TEST_F(MessageNumberingTest, TroubleBetweenReadAndUpdateGivesMinusOneAndFreesTheFlag) {
  // An empty counterAfter skips the counter check, because the table is gone.
  struct Case {
    const char* label;
    const char* startRow;  // today's counter before the call, or nullptr
    const char* meanwhile;
    std::string counterAfter;
    bool logged;
  };
  // A moved counter is an ordinary conflict: -1, nothing logged, and the other writer's 9 kept.
  // Another writer inserting today's first row, or a dropped table, is logged. The drop comes last
  // because no later case could run without the table.
  const Case cases[] = {
      {"counter moved", "insert into descalloc values (5, '20240315')",
       "update descalloc set maxdescno = 9", "9", false},
      {"first row written by another", nullptr, "insert into descalloc values (3, '20240315')", "3",
       true},
      // Last: the table is gone for good.
      {"table gone", "insert into descalloc values (5, '20240315')", "drop table descalloc", "",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A fresh log per case, so that logged sees only this case. The flag is the shared one, so a
    // leak would show in later cases too.
    RecordingLog log;
    MessageNumbering numbering(db_.connection(), log, flag_);
    // Every case starts from an empty table plus its own start row.
    Exec("delete from descalloc");
    if (c.startRow != nullptr) Exec(c.startRow);
    // A separate connection, so the hook's statement comes from another session, as another
    // writer's would.
    db::Connection other(db_.settings());
    other.connect();
    // Runs between the numbering's read and its update.
    numbering.SetBeforeUpdateHook([&] { other.exec(c.meanwhile); });

    EXPECT_EQ(numbering.GetNextDescNo(1), -1);
    EXPECT_TRUE(flag_.IsFree());
    EXPECT_EQ(!log.lines().empty(), c.logged);
    if (!c.counterAfter.empty()) {
      EXPECT_EQ(Counter(), c.counterAfter);
    }
  }
}

TEST_F(MessageNumberingTest, FailedReadFreesTheFlag) {
  // With the table gone the read itself fails. The call still frees the flag and logs one line.
  Exec("drop table descalloc");
  EXPECT_EQ(numbering_.GetNextDescNo(1), -1);
  EXPECT_TRUE(flag_.IsFree());
  EXPECT_EQ(log_.lines().size(), 1u);
}

TEST_F(MessageNumberingTest, ReserveMessageNumberGivesUpAfterItsAttempts) {
  Exec("insert into descalloc values (5, '20240315')");
  db::Connection other(db_.settings());
  other.connect();
  int calls = 0;
  // Each attempt's update meets a counter raised by the other connection, so every attempt
  // conflicts.
  numbering_.SetBeforeUpdateHook([&] {
    ++calls;
    other.exec("update descalloc set maxdescno = maxdescno + 1");
  });

  // Five attempts call the hook five times and log one line. The counter went 5 to 10 meanwhile,
  // so the next reservation without the hook gives 11.
  EXPECT_EQ(ReserveMessageNumber(numbering_, log_, 5), -1);
  EXPECT_EQ(calls, 5);
  EXPECT_EQ(log_.lines(), std::vector<std::string>{"No message number after 5 attempts"});

  numbering_.SetBeforeUpdateHook(nullptr);
  EXPECT_EQ(ReserveMessageNumber(numbering_, log_), 11);
}

TEST_F(MessageNumberingTest, WaitsForTheFlagAtMostTwoSeconds) {
  // The holder frees the flag within the wait: the number comes.
  ASSERT_TRUE(flag_.TryTake());
  // Releases the flag after 20 ms of real time. That falls within the two-second wait, which is
  // measured on the manual clock that nothing advances here.
  std::thread holder([&] {
    std::this_thread::sleep_for(20ms);
    flag_.Release();
  });
  EXPECT_EQ(numbering_.GetNextDescNo(1), 1);
  holder.join();

  // The holder keeps it past 2000 ticks: -1, and the flag stays the holder's.
  ASSERT_TRUE(flag_.TryTake());
  std::atomic<bool> done{false};
  // Advances the manual clock 100 ms for each real millisecond, so the 2000 ms wait runs out
  // quickly while the flag stays taken.
  std::thread ticker([&] {
    while (!done) {
      clock_.advanceMs(100);
      std::this_thread::sleep_for(1ms);
    }
  });
  EXPECT_EQ(numbering_.GetNextDescNo(1), -1);
  done = true;
  ticker.join();
  // A timed-out wait must not take or free the holder's flag. The counter still holds the 1 from
  // the first part.
  EXPECT_FALSE(flag_.IsFree());
  flag_.Release();
  EXPECT_EQ(Counter(), "1");
}

TEST_F(MessageNumberingTest, NeverPassesTheSixDigitLimit) {
  Exec("insert into descalloc values (999998, '20240315')");
  // 999998 gives 999999. The next call would pass six digits, so it returns -1, logs once and
  // leaves the counter at 999999.
  EXPECT_EQ(numbering_.GetNextDescNo(1), 999999);
  EXPECT_EQ(numbering_.GetNextDescNo(1), -1);
  EXPECT_EQ(Counter(), "999999");
  EXPECT_EQ(log_.lines().size(), 1u);
  EXPECT_TRUE(flag_.IsFree());

  Exec("update descalloc set maxdescno = 999990");
  // From 999990 a range of 10 would end at 1000000 and is refused with -2. A range of 9 ends
  // exactly at 999999 and returns the value before it, 999990.
  EXPECT_EQ(ReserveNumberRange(db_.connection(), 10, log_, flag_), -2);
  EXPECT_EQ(ReserveNumberRange(db_.connection(), 9, log_, flag_), 999990);
  EXPECT_EQ(Counter(), "999999");
  EXPECT_TRUE(flag_.IsFree());
}

TEST_F(MessageNumberingTest, RangeReservation) {
  // A range returns the counter before it, and the caller owns the numbers above it. 0 and 10 give
  // 1 to 10, then 10 and 5 give 11 to 15, so the next single number is 16.
  EXPECT_EQ(ReserveNumberRange(db_.connection(), 10, log_, flag_), 0);
  EXPECT_EQ(Counter(), "10");
  EXPECT_EQ(ReserveNumberRange(db_.connection(), 5, log_, flag_), 10);
  EXPECT_EQ(Counter(), "15");
  EXPECT_EQ(numbering_.GetNextDescNo(1), 16);

  // A count below 1 would move the counter back.
  EXPECT_EQ(ReserveNumberRange(db_.connection(), 0, log_, flag_), -2);
  EXPECT_EQ(ReserveNumberRange(db_.connection(), -5, log_, flag_), -2);

  // Busy: -1 at once, and the holder keeps the flag.
  ASSERT_TRUE(flag_.TryTake());
  // A taken flag gives -1 at once, without waiting, and must not be freed by the refused call.
  EXPECT_EQ(ReserveNumberRange(db_.connection(), 1, log_, flag_), -1);
  EXPECT_FALSE(flag_.IsFree());
  flag_.Release();

  // A failed write is rolled back and frees the flag.
  Exec(
      "create trigger descalloc_refuse before update on descalloc for each row "
      "signal sqlstate '45000' set message_text = 'refused'");
  // The trigger fails the update. The write is rolled back, so the counter stays 16 and the result
  // is -2.
  EXPECT_EQ(ReserveNumberRange(db_.connection(), 500, log_, flag_), -2);
  EXPECT_TRUE(flag_.IsFree());
  EXPECT_EQ(Counter(), "16");

  // A failed read reaches the caller, with the flag freed.
  Exec("drop table descalloc");
  // A failed read is thrown as db::Error instead of turned into a result, and the flag is still
  // freed.
  EXPECT_THROW(ReserveNumberRange(db_.connection(), 1, log_, flag_), db::Error);
  EXPECT_TRUE(flag_.IsFree());
}

// Threads with connections of their own reserve single numbers and ranges at once; every
// number of the day is handed out exactly once.
TEST_F(MessageNumberingTest, ConcurrentReservationsNeverShareANumber) {
  constexpr int kSingleThreads = 4;
  constexpr int kSinglesEach = 25;
  constexpr int kRangeThreads = 4;
  constexpr int kRangesEach = 10;
  constexpr int kRangeSize = 3;
  // 4 threads × 25 single numbers plus 4 threads × 10 ranges × 3 numbers gives 100 + 120 = 220
  // numbers.
  constexpr int kTotal = kSingleThreads * kSinglesEach + kRangeThreads * kRangesEach * kRangeSize;

  // Each thread appends only to its own vector, so the vectors need no lock.
  std::vector<std::vector<int>> handedOut(kSingleThreads + kRangeThreads);
  std::atomic<int> failures{0};
  // Every thread connects first and then waits here, so all reservations start together.
  std::latch start(kSingleThreads + kRangeThreads);
  auto worker = [&](std::function<void(db::Connection&)> body) {
    // The body is moved into the thread. All other captures are references to locals, which live
    // until every thread is joined.
    return std::thread([&, body = std::move(body)] {
      db::ThreadScope scope;
      db::Connection connection(db_.settings());
      connection.connect();
      start.arrive_and_wait();
      body(connection);
    });
  };

  std::vector<std::thread> threads;
  for (int t = 0; t < kSingleThreads; ++t) {
    threads.push_back(worker([&, t](db::Connection& connection) {
      MessageNumbering numbering(connection, log_, flag_);
      for (int i = 0; i < kSinglesEach; ++i) {
        // Up to 1000 attempts per number absorb conflicts and a busy flag.
        const int number = ReserveMessageNumber(numbering, log_, 1000);
        if (number < 0) {
          ++failures;
          return;
        }
        handedOut[t].push_back(number);
      }
    }));
  }
  for (int t = kSingleThreads; t < kSingleThreads + kRangeThreads; ++t) {
    threads.push_back(worker([&, t](db::Connection& connection) {
      for (int i = 0; i < kRangesEach; ++i) {
        int previous = -1;
        // A deadline, not a count of attempts: on a loaded machine the single-number threads
        // can hold the flag through very many quick attempts.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (previous < 0 && std::chrono::steady_clock::now() < deadline) {
          previous = ReserveNumberRange(connection, kRangeSize, log_, flag_);
          // -2 is a refusal, not a busy flag, so repeating the call would not help.
          if (previous == -2) break;
          if (previous < 0) std::this_thread::yield();
        }
        if (previous < 0) {
          ++failures;
          return;
        }
        // A range that returned previous owns previous+1 to previous+3.
        for (int k = 1; k <= kRangeSize; ++k) handedOut[t].push_back(previous + k);
      }
    }));
  }
  for (std::thread& thread : threads) thread.join();

  ASSERT_EQ(failures.load(), 0) << testing::PrintToString(log_.lines());
  std::vector<int> all;
  for (const auto& numbers : handedOut) all.insert(all.end(), numbers.begin(), numbers.end());
  std::sort(all.begin(), all.end());
  ASSERT_EQ(all.size(), static_cast<std::size_t>(kTotal));
  // After sorting, the numbers must be exactly 1 to kTotal. A duplicate or a lost number shifts
  // every element after it.
  for (int i = 0; i < kTotal; ++i) ASSERT_EQ(all[i], i + 1) << "numbers handed out twice or lost";
  EXPECT_EQ(Counter(), std::to_string(kTotal));
  EXPECT_TRUE(flag_.IsFree());
}

}  // namespace
}  // namespace kovo::numbering
