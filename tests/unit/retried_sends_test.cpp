#include "server/control/retried_sends.h"

#include <gtest/gtest.h>

#include <QTest>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/db.h"
#include "tests/support/recording_log.h"
#include "tests/support/test_application.h"

namespace kovo::control {
namespace {

using Lines = std::vector<std::string>;

const SendRequest kTotal{"0300400", "", "12", "12", "235900"};

// A send dispatcher that answers as scripted and records what it was asked, and whether the
// flag was held while it built.
class RetriedSendsTest : public ::testing::Test {
 protected:
  RetriedSendsTest() { TestCoreApplication(); }

  enum class Answer { kTrue, kFalse, kRaise };

  bool Build(const SendRequest& request) {
    calls_.push_back(request.upcode + ":" + request.SrtNo);
    heldWhileBuilding_ = heldWhileBuilding_ && !flag_.IsFree();
    switch (answer_) {
      case Answer::kTrue:
        return true;
      case Answer::kFalse:
        return false;
      case Answer::kRaise:
        throw db::Error("Unknown column 'Fee_Money'");
    }
    return false;
  }

  RecordingLog log_;
  BusyFlag flag_;
  Answer answer_ = Answer::kTrue;
  std::vector<std::string> calls_;
  bool heldWhileBuilding_ = true;
  bool active_ = true;
  RetriedSends sends_{log_,
                      [this](const SendRequest& request) { return Build(request); },
                      [this] { return active_; },
                      flag_,
                      {.retryIntervalMs = 2, .maxBusyRetries = 3, .maxFailedRetries = 10}};
};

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
  ASSERT_TRUE(flag_.TryTake());
  EXPECT_EQ(sends_.SendDataLocked(kTotal), -1);
  EXPECT_TRUE(calls_.empty());
  EXPECT_FALSE(flag_.IsFree());
}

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

}  // namespace
}  // namespace kovo::control
