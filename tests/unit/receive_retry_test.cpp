// What the receive link does with messages its processor leaves waiting: after a turn given to
// the events it goes on at once; after a database that could not take them it waits a pause
// that grows with the stall (and no close tries them earlier), then goes on from the first.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <deque>
#include <string>
#include <vector>

#include "server/core/server_config.h"
#include "server/links/receive_link.h"
#include "server/links/retry_pause.h"
#include "tests/peers/upstream_delivery.h"
#include "tests/support/recording_log.h"
#include "tests/support/test_application.h"
#include "tests/support/wait_for.h"

namespace kovo::links {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(RetryPauseTest, GrowsWithTheStallAndNeverUndercutsTheTry) {
  using Clock = RetryPause::Clock;
  struct Step {
    int endsAtMs;  // since the first try began
    int tookMs;
    bool progressed;
    int pauseMs;
  };
  const Step steps[] = {
      {10, 10, false, 1000},         // a quick failure: the shortest pause
      {3000, 2000, false, 2000},     // a lock wait of 2 s: as long as the try
      {40000, 2000, false, 4000},    // a tenth of the stall
      {900000, 2000, false, 60000},  // a long one: once a minute
      {901000, 500, true, 1000},     // a try that got on starts the count again
      {902000, 7000, false, 7000},   // a frozen host's time-out
  };
  RetryPause pause;
  const Clock::time_point start = Clock::now();
  for (const Step& step : steps) {
    SCOPED_TRACE(step.endsAtMs);
    EXPECT_EQ(pause.AfterStop(start + milliseconds(step.endsAtMs), milliseconds(step.tookMs),
                              step.progressed),
              milliseconds(step.pauseMs));
  }
  pause.Reset();
  EXPECT_EQ(pause.AfterStop(start + seconds(2000), milliseconds(10), false), milliseconds(1000));
}

// Takes what its script says from each batch it is given, then gives the events their turn or
// stops as at a database that cannot take the next message.
class ScriptedProcessor final : public BatchProcessor {
 public:
  struct Go {
    int take;
    bool yield;
  };

  void ProcessRecvList(ReceivedMessages& recvList,
                       const std::function<void()>& entryRemoved) override {
    calls.push_back(clock.elapsed());
    const Go go = script.empty() ? Go{static_cast<int>(recvList.size()), false} : script.front();
    if (!script.empty()) script.pop_front();
    for (int i = 0; i < go.take && !recvList.empty(); ++i) {
      taken.push_back(recvList.front().seqNo());
      recvList.pop_front();
      entryRemoved();
    }
    yielded_ = go.yield;
  }
  bool Yielded() const override { return yielded_; }

  std::deque<Go> script;
  std::vector<qint64> calls;  // ms since the clock started
  std::vector<std::string> taken;
  QElapsedTimer clock;

 private:
  bool yielded_ = false;
};

class ReceiveRetryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { TestCoreApplication(); }

  void SetUp() override {
    config_.RecvPort = 0;
    RecordingLog resolving;
    link_.SetAllowedPeers(ReceivePeers::Resolve("127.0.0.1", {}, resolving));
    ASSERT_TRUE(link_.Open()) << link_.errorString().toStdString();
    processor_.clock.start();
  }

  // Transfer answers numbered `from`..`to`.
  static std::vector<std::string> Numbered(int from, int to) {
    std::vector<std::string> messages;
    for (int seqNo = from; seqNo <= to; ++seqNo) {
      protocol::Message message;
      message.setService("QX2");
      message.setMessageCode(110100);
      message.setSeqNo(std::to_string(seqNo));
      messages.push_back(message.bytes());
    }
    return messages;
  }

  // Messages `from`..`to` delivered on one connection and closed.
  void Deliver(int from, int to) {
    peers::UpstreamDelivery peer;
    peer.Deliver("127.0.0.1", link_.serverPort(), {Numbered(from, to)});
    ASSERT_TRUE(WaitFor([&] { return peer.done() && peer.closed(); }));
  }

  RecordingLog log_;
  ServerConfig config_;
  ScriptedProcessor processor_;
  ReceiveLink link_{log_, config_, processor_};
};

TEST_F(ReceiveRetryTest, WhatATurnLeftGoesOnAtOnce) {
  processor_.script = {{1, true}, {1, true}};
  Deliver(1, 4);
  ASSERT_TRUE(WaitFor([&] { return link_.RecvList().empty(); }, 2000));
  EXPECT_EQ(processor_.taken, (std::vector<std::string>{"000001", "000002", "000003", "000004"}));
  ASSERT_EQ(processor_.calls.size(), 3u);
  EXPECT_LT(processor_.calls.back() - processor_.calls.front(), 500);
}

TEST_F(ReceiveRetryTest, WhatTheDatabaseCouldNotTakeWaitsItsPauseWhateverComesMeanwhile) {
  processor_.script = {{0, false}};
  Deliver(1, 2);
  ASSERT_TRUE(WaitFor([&] { return processor_.calls.size() == 1; }));
  // Another delivery closes during the pause: it waits behind the first two.
  Deliver(3, 3);
  ASSERT_TRUE(WaitFor([&] { return link_.RecvList().empty(); }, 5000));
  ASSERT_GE(processor_.calls.size(), 2u);
  EXPECT_GE(processor_.calls[1] - processor_.calls[0], RetryPause::kFirst.count() - 100);
  EXPECT_EQ(processor_.taken, (std::vector<std::string>{"000001", "000002", "000003"}));
}

// While the database holds up a full list, RECV_BATCH_MAX still bounds it: what the connections
// carry waits unread and unanswered, and the line that says the list is full is written once.
// Once the list has room, reading goes on where it stopped and every message is taken once.
TEST_F(ReceiveRetryTest, AFullListWaitsUnreadWhileTheDatabaseHoldsItUp) {
  LinkLimits limits;
  limits.batchMaxMessages = 3;
  link_.SetLimits(limits);
  processor_.script = {{0, false}};
  peers::UpstreamDelivery first;
  peers::UpstreamDelivery second;
  first.Deliver("127.0.0.1", link_.serverPort(), {Numbered(1, 5)});
  ASSERT_TRUE(WaitFor([&] { return processor_.calls.size() == 1; }));
  second.Deliver("127.0.0.1", link_.serverPort(), {Numbered(6, 7)});
  const auto fullLines = [&] {
    const std::vector<std::string> lines = log_.lines();
    return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
      return line.starts_with("Receive batch reached ");
    });
  };

  // Within the pause, both connections have had time to deliver more.
  QTest::qWait(300);
  EXPECT_EQ(processor_.calls.size(), 1u);
  EXPECT_EQ(link_.RecvList().size(), 3u);
  EXPECT_EQ(first.replies().size() + second.replies().size(), 3u);
  EXPECT_EQ(fullLines(), 1);

  ASSERT_TRUE(WaitFor(
      [&] { return first.done() && second.done() && link_.RecvList().empty(); }, 5000));
  EXPECT_TRUE(first.ok());
  EXPECT_TRUE(second.ok());
  std::vector<std::string> taken = processor_.taken;
  EXPECT_TRUE(std::is_sorted(taken.begin(), taken.begin() + 3));
  std::sort(taken.begin(), taken.end());
  EXPECT_EQ(taken, (std::vector<std::string>{"000001", "000002", "000003", "000004", "000005",
                                             "000006", "000007"}));
}

}  // namespace
}  // namespace kovo::links
