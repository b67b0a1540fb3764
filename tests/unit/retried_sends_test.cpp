/*
 * Tests RetriedSends, which builds send requests under a shared BusyFlag and retries builds that
 * fail or find the flag taken. It runs queued work only after the sends queued before it. The
 * fixture's Build stands in for the build step: it answers as answer_ says, records each call as
 * upcode:SrtNo and notes whether the flag was held at every build. active_ is what RetriedSends
 * asks to learn whether the server is up. Retries wait 2 ms, and waits go through QTest::qWaitFor
 * so queued retries can run while the test waits.
 */
#include "server/control/retried_sends.h"

#include <gtest/gtest.h>

#include <QTest>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/db.h"
#include "tests/support/recording_log.h"
#include "tests/support/test_application.h"

namespace kovo::control {
namespace {

using Lines = std::vector<std::string>;

// Logged as 0300400::12:12, the empty second field showing between the colons.
const SendRequest kTotal{"0300400", "", "12", "12", "235900"};

// A send dispatcher that answers as scripted and records what it was asked, and whether the
// flag was held while it built.
class RetriedSendsTest : public ::testing::Test {
 protected:
  RetriedSendsTest() { TestCoreApplication(); }

  // kRaise throws a db::Error with no code; kLost throws one with code 2013, which the later test
  // expects to postpone the work.
  enum class Answer { kTrue, kFalse, kRaise, kLost };

  bool Build(const SendRequest& request) {
    calls_.push_back(request.upcode + ":" + request.SrtNo);
    // Stays true only if the flag was taken during every build; one build with the flag free makes
    // it false for the rest of the test.
    heldWhileBuilding_ = heldWhileBuilding_ && !flag_.IsFree();
    switch (answer_) {
      case Answer::kTrue:
        return true;
      case Answer::kFalse:
        return false;
      case Answer::kRaise:
        throw db::Error("Unknown column 'Fee_Money'");
      case Answer::kLost:
        throw db::Error("Lost connection to server during query", 2013);
    }
    return false;
  }

  RecordingLog log_;
  BusyFlag flag_;
  Answer answer_ = Answer::kTrue;
  std::vector<std::string> calls_;
  bool heldWhileBuilding_ = true;
  bool active_ = true;
  // At most 3 busy retries and 10 failed ones, 2 ms apart.
  RetriedSends sends_{log_,
                      [this](const SendRequest& request) { return Build(request); },
                      [this] { return active_; },
                      flag_,
                      {.retryIntervalMs = 2, .maxBusyRetries = 3, .maxFailedRetries = 10}};
};

// A successful build returns 1 and a failed one returns 0. A raise is logged with the request and
// also returns 0. In each case the flag is free again afterwards.
TEST_F(RetriedSendsTest, SendDataLockedBuildsUnderTheFlag) {
  struct Case {
    Answer answer;
    int result;
    Lines log;
  };
  const Case cases[] = {
      {Answer::kTrue, 1, {}},
      {Answer::kFalse, 0, {}},
      {Answer::kRaise, 0, {"CreatSendData Error : 0300400::12:12"}},
  };
  for (const Case& c : cases) {
    log_.clear();
    answer_ = c.answer;
    EXPECT_EQ(sends_.SendDataLocked(kTotal), c.result);
    EXPECT_EQ(log_.lines(), c.log);
    EXPECT_TRUE(flag_.IsFree());
  }
  EXPECT_TRUE(heldWhileBuilding_);

  // Busy: -1 at once, nothing built, the holder keeps the flag.
  calls_.clear();
  // Held by the test, the flag makes SendDataLocked return -1 without building and without
  // releasing it.
  ASSERT_TRUE(flag_.TryTake());
  EXPECT_EQ(sends_.SendDataLocked(kTotal), -1);
  EXPECT_TRUE(calls_.empty());
  EXPECT_FALSE(flag_.IsFree());
}

// With the flag taken, SendDataRetry only queues and ThenRun waits behind both requests. Releasing
// the flag lets both build in order before the work runs.
TEST_F(RetriedSendsTest, WorkRunsAfterTheSendsBeforeIt) {
  std::vector<std::string> order;
  ASSERT_TRUE(flag_.TryTake());
  sends_.SendDataRetry(kTotal);
  sends_.ThenRun([&] { order.push_back("close"); });
  sends_.SendDataRetry({"0300400", "", "13", "13", ""});
  EXPECT_TRUE(calls_.empty());
  EXPECT_TRUE(order.empty());

  flag_.Release();
  ASSERT_TRUE(QTest::qWaitFor([&] { return sends_.idle(); }, 2000));
  EXPECT_EQ(calls_, (Lines{"0300400:12", "0300400:13"}));
  EXPECT_EQ(order, Lines{"close"});

  // Nothing waiting: work runs at once.
  sends_.ThenRun([&] { order.push_back("now"); });
  EXPECT_EQ(order, (Lines{"close", "now"}));
}

// One first try plus maxFailedRetries of 10 gives 11 builds. The ThenRun work still runs after
// giving up, and one log line reports it.
TEST_F(RetriedSendsTest, FailedBuildsAreTriedElevenTimesThenGivenUp) {
  answer_ = Answer::kFalse;
  bool closed = false;
  sends_.SendDataRetry(kTotal);
  sends_.ThenRun([&] { closed = true; });

  ASSERT_TRUE(QTest::qWaitFor([&] { return sends_.idle(); }, 2000));
  EXPECT_EQ(calls_.size(), 11u);
  EXPECT_TRUE(closed);
  EXPECT_EQ(log_.lines(), Lines{"SendDataRetry gave up after 11 failed builds : 0300400::12:12"});
}

// The first build raises and is logged, then counts as a failure. The retry succeeds, giving two
// builds and one log line.
TEST_F(RetriedSendsTest, ABuildThatRaisesIsRetriedAsAFailure) {
  answer_ = Answer::kRaise;
  sends_.SendDataRetry(kTotal);
  EXPECT_EQ(calls_.size(), 1u);
  answer_ = Answer::kTrue;
  ASSERT_TRUE(QTest::qWaitFor([&] { return sends_.idle(); }, 2000));
  EXPECT_EQ(calls_.size(), 2u);
  EXPECT_EQ(log_.lines(), Lines{"CreatSendData Error : 0300400::12:12"});
  EXPECT_TRUE(flag_.IsFree());
}

// With active_ false when the flag frees, the queued request and the work are dropped without a
// build, a run or a log line.
TEST_F(RetriedSendsTest, WhatWaitsIsDroppedOnceTheServerIsDown) {
  ASSERT_TRUE(flag_.TryTake());
  bool closed = false;
  sends_.SendDataRetry(kTotal);
  sends_.ThenRun([&] { closed = true; });
  active_ = false;
  flag_.Release();

  ASSERT_TRUE(QTest::qWaitFor([&] { return sends_.idle(); }, 2000));
  EXPECT_TRUE(calls_.empty());
  EXPECT_FALSE(closed);
  EXPECT_TRUE(log_.lines().empty());
}

// Work the day owes is not lost to a database that cannot take it now: it stays first, what
// follows waits behind it, and it runs again after the pause.
TEST_F(RetriedSendsTest, APassingErrorPostponesTheWorkAndWhatFollows) {
  struct Case {
    const char* name;
    std::function<void()> firstTry;  // raises on the first try only
    const char* reason;
  };
  int tries = 0;
  // Each case fails the first attempt for a reason that postpones rather than fails: a lock wait
  // (1205), NotNow from the work itself, or a lost connection (2013) inside the build.
  const Case cases[] = {
      {"work meets a lock", [] { throw db::Error("Lock wait timeout exceeded", 1205); },
       "1205 Lock wait timeout exceeded"},
      {"work has no number", [] { throw NotNow("no message number"); }, "no message number"},
      {"its build meets a lost connection", [this] { answer_ = Answer::kLost; },
       "2013 Lost connection to server during query"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_.clear();
    calls_.clear();
    tries = 0;
    answer_ = Answer::kTrue;
    std::vector<std::string> order;
    sends_.Add(
        [&]() -> std::optional<SendRequest> {
          order.push_back("total");
          // Only the first call raises; later calls return kTotal, so the retry builds once.
          if (++tries == 1) c.firstTry();
          return kTotal;
        },
        "0300400 of bank 04 firm F04");
    sends_.Add(
        [&]() -> std::optional<SendRequest> {
          order.push_back("close");
          return std::nullopt;
        },
        "0800300 of bank 04 firm F04");
    // Run stops at the first item and logs one line with the reason, everything waiting and a
    // one-second delay; the second item does not run yet.
    sends_.Run();
    EXPECT_EQ(order, Lines{"total"});
    ASSERT_EQ(log_.lines().size(), 1u);
    EXPECT_EQ(log_.lines()[0], std::string("0300400 of bank 04 firm F04 waits : ") + c.reason +
                                   " : waiting 0300400 of bank 04 firm F04, 0800300 of bank 04 "
                                   "firm F04 : tried again in 1 s");

    answer_ = Answer::kTrue;
    // The 5000 ms wait covers the one-second pause before the retry.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sends_.idle(); }, 5000));
    // Built once, and a build that did not happen counts as no failure.
    EXPECT_EQ(calls_.back(), "0300400:12");
    EXPECT_EQ(log_.lines().size(), 1u);
    EXPECT_EQ(order.back(), "close");
    EXPECT_TRUE(flag_.IsFree());
  }
}

// The first item raises NotNow on each try. Once the clock reaches the next day, both items are
// given up with one log line each naming 20240315, and the second item never runs.
TEST_F(RetriedSendsTest, WhatWaitsIsGivenUpOnceItsDayIsOver) {
  ManualClock clock(QDateTime(QDate(2024, 3, 15), QTime(23, 59, 59)));
  ScopedClock useClock(clock);
  bool closed = false;
  sends_.Add([]() -> std::optional<SendRequest> { throw NotNow("no message number"); },
             "0300400 of bank 04 firm F04");
  sends_.Add(
      [&]() -> std::optional<SendRequest> {
        closed = true;
        return std::nullopt;
      },
      "0800300 of bank 04 firm F04");
  sends_.Run();
  // Moving to midnight before the retry makes the day the items were added on, taken at 23:59:59,
  // over.
  clock.set(QDateTime(QDate(2024, 3, 16), QTime(0, 0, 0)));

  ASSERT_TRUE(QTest::qWaitFor([&] { return sends_.idle(); }, 5000));
  EXPECT_FALSE(closed);
  EXPECT_EQ(log_.lines().size(), 3u);
  EXPECT_EQ(log_.lines()[1], "0300400 of bank 04 firm F04 given up, its day 20240315 is over");
  EXPECT_EQ(log_.lines()[2], "0800300 of bank 04 firm F04 given up, its day 20240315 is over");
}

}  // namespace
}  // namespace kovo::control
