// What received messages owe the network: the send queue's two lanes, and the send journal
// that keeps the owed lane across a crash until the network has acknowledged each message.

#include "server/links/send_journal.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "server/core/send_queue.h"
#include "server/protocol/message.h"
#include "tests/support/recording_log.h"

namespace kovo::links {
namespace {

constexpr const char* kToday = "20240305";

std::string Numbered(int code, int seqNo, const char* date = kToday) {
  protocol::Message message;
  message.setService("QX2");
  message.setMessageCode(code);
  message.setSeqNo(std::to_string(seqNo));
  message.setSendDate(date);
  return message.bytes();
}

std::string Reply(int seqNo, const char* date = kToday) { return Numbered(210300, seqNo, date); }
std::string Request(int seqNo) { return Numbered(100100, seqNo); }

// Takes everything waiting, in the order the send link would.
std::vector<std::string> TakeAll(SendQueue& queue) {
  std::vector<std::string> taken;
  while (!queue.empty()) {
    EXPECT_EQ(queue.First(), queue.First());
    const std::string first = queue.First();
    EXPECT_EQ(queue.TakeFirst().bytes, first);
    taken.push_back(first);
  }
  return taken;
}

TEST(SendQueueTest, RequestsAndOwedMessagesTakeTurnsRequestsFirst) {
  SendQueue queue;
  queue.Append(Request(1));
  queue.SetOwing(true);
  for (int seqNo = 1; seqNo <= 1000; ++seqNo) queue.Append(Reply(seqNo));
  queue.SetOwing(false);
  queue.Append(Request(2));
  queue.Append(Request(3));
  ASSERT_EQ(queue.size(), 1003u);
  ASSERT_EQ(queue.requestCount(), 3u);

  const std::vector<std::string> taken = TakeAll(queue);
  // A request queued behind a thousand owed messages goes within two sends.
  const std::vector<std::string> head(taken.begin(), taken.begin() + 7);
  EXPECT_EQ(head, (std::vector<std::string>{Request(1), Reply(1), Request(2), Reply(2), Request(3),
                                            Reply(3), Reply(4)}));
  EXPECT_EQ(taken.back(), Reply(1000));

  // Alone, either lane goes in order.
  queue.Append(Request(4));
  queue.Append(Request(5));
  EXPECT_EQ(TakeAll(queue), (std::vector<std::string>{Request(4), Request(5)}));
}

// Replies go ahead of re-requests, and within each the banks take turns, however the batch
// ordered them.
TEST(SendQueueTest, RepliesGoFirstAndTheBanksTakeTurns) {
  const auto owed = [](int code, const char* bank, int seqNo) {
    protocol::Message message;
    message.setService("QX2");
    message.setFirmId("FIRM0001");
    message.setBankId(bank);
    message.setMessageCode(code);
    message.setSeqNo(std::to_string(seqNo));
    return message.bytes();
  };
  SendQueue queue;
  queue.SetOwing(true);
  for (int seqNo = 1; seqNo <= 3; ++seqNo) {
    queue.Append(owed(210300, "20", seqNo));
    queue.Append(owed(200640, "20", seqNo));
  }
  queue.Append(owed(200640, "26", 4));
  queue.Append(owed(210300, "26", 4));
  queue.NumberNewOwed(1);
  queue.SetOwing(false);

  EXPECT_EQ(TakeAll(queue), (std::vector<std::string>{
                                owed(210300, "20", 1), owed(210300, "26", 4), owed(210300, "20", 2),
                                owed(210300, "20", 3), owed(200640, "20", 1), owed(200640, "26", 4),
                                owed(200640, "20", 2), owed(200640, "20", 3)}));
}

TEST(SendQueueTest, OwedMessagesAreNumberedOnceAndOneSentAgainGoesBeforeNewOnes) {
  SendQueue queue;
  queue.SetOwing(true);
  queue.Append(Reply(1));
  queue.Append(Reply(2));
  EXPECT_EQ(queue.NewOwed(), (std::vector<std::string>{Reply(1), Reply(2)}));
  queue.NumberNewOwed(7);
  EXPECT_TRUE(queue.NewOwed().empty());
  queue.Append(Reply(3));
  // One to be sent again is not among the new ones to journal.
  QueuedMessage first = queue.TakeFirst();
  EXPECT_EQ(first.record, 7u);
  EXPECT_TRUE(first.owed);
  queue.AppendOwed(first);
  EXPECT_EQ(queue.NewOwed(), std::vector<std::string>{Reply(3)});
  queue.NumberNewOwed(9);
  queue.SetOwing(false);

  std::vector<std::uint64_t> records;
  while (!queue.empty()) records.push_back(queue.TakeFirst().record);
  EXPECT_EQ(records, (std::vector<std::uint64_t>{8, 7, 9}));
}

class SendJournalTest : public ::testing::Test {
 protected:
  // A start: a fresh queue and journal over the same folder; what comes back.
  std::size_t Restart() {
    journal_.reset();
    queue_ = std::make_unique<SendQueue>();
    journal_ =
        std::make_unique<SendJournal>(dir_.path().toStdString() + "/Journal", log_, *queue_, false);
    return journal_->Recover();
  }

  // What a batch of received messages owed: `count` replies from `from` on, kept.
  void Owe(int from, int count) {
    journal_->BeginBatch();
    for (int seqNo = from; seqNo < from + count; ++seqNo) queue_->Append(Reply(seqNo));
    EXPECT_TRUE(journal_->Keep());
    journal_->EndBatch();
  }

  // The network acknowledges the next `count` messages.
  void Acknowledge(int count) {
    for (int i = 0; i < count; ++i) {
      const QueuedMessage message = queue_->TakeFirst();
      queue_->Settled(message.record);
    }
  }

  std::vector<std::string> Waiting() const {
    std::vector<std::string> messages;
    for (std::size_t i = 0; i < queue_->size(); ++i) messages.push_back(queue_->at(i));
    return messages;
  }

  ManualClock clock_{QDateTime(QDate(2024, 3, 5), QTime(9, 0))};
  ScopedClock useClock_{clock_};
  QTemporaryDir dir_;
  RecordingLog log_;
  std::unique_ptr<SendQueue> queue_;
  std::unique_ptr<SendJournal> journal_;
};

TEST_F(SendJournalTest, WhatTheNetworkDidNotAcknowledgeGoesAgainAfterACrashOnce) {
  EXPECT_EQ(Restart(), 0u);
  Owe(1, 1000);
  EXPECT_EQ(journal_->outstanding(), 1000u);
  Acknowledge(400);

  // A crash: nothing more than the objects going away.
  ASSERT_EQ(Restart(), 600u);
  std::vector<std::string> expected;
  for (int seqNo = 401; seqNo <= 1000; ++seqNo) expected.push_back(Reply(seqNo));
  EXPECT_EQ(Waiting(), expected);
  EXPECT_EQ(queue_->requestCount(), 0u);
  EXPECT_EQ(log_.lines().back(),
            "Send journal : 600 message(s) owed to the network before, queued again");

  // Acknowledged out of order (one sent again after a failure): the one before stays owed, and
  // what follows it may go again, never missing.
  const QueuedMessage failed = queue_->TakeFirst();
  queue_->AppendOwed(failed);
  Acknowledge(599);
  EXPECT_EQ(journal_->outstanding(), 1u);
  const std::size_t again = Restart();
  EXPECT_GE(again, 1u);
  EXPECT_EQ(queue_->at(0), Reply(401));

  Acknowledge(static_cast<int>(again));
  log_.clear();
  EXPECT_EQ(Restart(), 0u);
  EXPECT_TRUE(log_.lines().empty());
}

TEST_F(SendJournalTest, OwedMessagesTheJournalCannotKeepStillGo) {
  queue_ = std::make_unique<SendQueue>();
  // Never opened: as a journal that cannot write.
  journal_ =
      std::make_unique<SendJournal>(dir_.path().toStdString() + "/Journal", log_, *queue_, false);
  journal_->BeginBatch();
  queue_->Append(Reply(1));
  EXPECT_FALSE(journal_->Keep());
  journal_->EndBatch();
  EXPECT_EQ(Waiting(), std::vector<std::string>{Reply(1)});
  EXPECT_EQ(journal_->outstanding(), 0u);
  ASSERT_FALSE(log_.lines().empty());
  EXPECT_EQ(log_.lines().front(),
            "Send journal : 1 owed message(s) not kept, their received messages stay in the "
            "receive journal : Send journal not open");
}

// 150 replies owed; the network acknowledges 99 of them, but not the first, which goes again
// later. A crash then brings back the 51 not acknowledged, no more: what a shut-down counts.
TEST_F(SendJournalTest, AfterACrashOnlyWhatWasNotAcknowledgedGoesAgain) {
  Restart();
  Owe(1, 150);
  queue_->AppendOwed(queue_->TakeFirst());
  Acknowledge(99);
  EXPECT_EQ(journal_->outstanding(), 51u);

  ASSERT_EQ(Restart(), 51u);
  std::vector<std::string> expected{Reply(1)};
  for (int seqNo = 101; seqNo <= 150; ++seqNo) expected.push_back(Reply(seqNo));
  EXPECT_EQ(Waiting(), expected);
  EXPECT_EQ(journal_->outstanding(), 51u);
}

// What an earlier day owed is given up at the start, logged whole, and not found again; today's
// goes out as stored.
TEST_F(SendJournalTest, WhatAnEarlierDayOwedIsGivenUpAtTheStart) {
  Restart();
  journal_->BeginBatch();
  queue_->Append(Reply(1, "20240304"));
  queue_->Append(Reply(2));
  journal_->EndBatch();
  log_.clear();

  ASSERT_EQ(Restart(), 1u);
  EXPECT_EQ(Waiting(), std::vector<std::string>{Reply(2)});
  EXPECT_EQ(log_.lines(),
            (std::vector<std::string>{
                "Send journal : owed message of an earlier day given up : " + Reply(1, "20240304"),
                "Send journal : 1 message(s) owed to the network before, queued again"}));
  EXPECT_EQ(Restart(), 1u);
  EXPECT_EQ(Waiting(), std::vector<std::string>{Reply(2)});
}

}  // namespace
}  // namespace kovo::links
