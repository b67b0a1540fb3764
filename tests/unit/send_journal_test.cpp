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

protocol::Message Numbered(int code, int seqNo, const char* date = kToday) {
  protocol::Message message;
  message.setService("QX2");
  message.setMessageCode(code);
  message.setSeqNo(std::to_string(seqNo));
  message.setSendDate(date);
  return message;
}

protocol::Message Reply(int seqNo, const char* date = kToday) {
  return Numbered(210300, seqNo, date);
}
protocol::Message Request(int seqNo) { return Numbered(100100, seqNo); }

// Takes everything waiting, in the order the send link would.
std::vector<protocol::Message> TakeAll(SendQueue& queue) {
  std::vector<protocol::Message> taken;
  while (!queue.empty()) {
    const protocol::Message first = queue.First();
    EXPECT_EQ(queue.TakeFirst().message, first);
    taken.push_back(first);
  }
  return taken;
}

TEST(SendQueueTest, RequestsAndOwedMessagesTakeTurnsRequestsFirst) {
  SendQueue queue;
  queue.AppendRequest(Request(1));
  for (int seqNo = 1; seqNo <= 1000; ++seqNo) queue.AppendOwed(Reply(seqNo));
  queue.AppendRequest(Request(2));
  queue.AppendRequest(Request(3));
  ASSERT_EQ(queue.size(), 1003u);
  ASSERT_EQ(queue.requestCount(), 3u);

  const std::vector<protocol::Message> taken = TakeAll(queue);
  // A request queued behind a thousand owed messages goes within two sends.
  const std::vector<protocol::Message> head(taken.begin(), taken.begin() + 7);
  EXPECT_EQ(head, (std::vector<protocol::Message>{Request(1), Reply(1), Request(2), Reply(2),
                                                  Request(3), Reply(3), Reply(4)}));
  EXPECT_EQ(taken.back(), Reply(1000));

  // Alone, either lane goes in order.
  queue.AppendRequest(Request(4));
  queue.AppendRequest(Request(5));
  EXPECT_EQ(TakeAll(queue), (std::vector<protocol::Message>{Request(4), Request(5)}));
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
    return message;
  };
  SendQueue queue;
  for (int seqNo = 1; seqNo <= 3; ++seqNo) {
    queue.AppendOwed(owed(210300, "20", seqNo));
    queue.AppendOwed(owed(200640, "20", seqNo));
  }
  queue.AppendOwed(owed(200640, "26", 4));
  queue.AppendOwed(owed(210300, "26", 4));

  EXPECT_EQ(TakeAll(queue), (std::vector<protocol::Message>{
                                owed(210300, "20", 1), owed(210300, "26", 4), owed(210300, "20", 2),
                                owed(210300, "20", 3), owed(200640, "20", 1), owed(200640, "26", 4),
                                owed(200640, "20", 2), owed(200640, "20", 3)}));
}

// An owed message keeps its ledger entry wherever it goes: taken, sent again at the end of its
// bank's messages, and gone only once settled.
TEST(SendQueueTest, AnOwedMessageKeepsItsEntryUntilSettled) {
  SendQueue queue;
  queue.AppendOwed(Reply(1));
  queue.AppendOwed(Reply(2));
  QueuedMessage first = queue.TakeFirst();
  ASSERT_NE(queue.owed().Find(first.owed), nullptr);
  EXPECT_EQ(queue.owed().Find(first.owed)->message, Reply(1));
  const OwedMessages::Id id = first.owed;
  queue.Requeue(std::move(first));
  EXPECT_EQ(TakeAll(queue), (std::vector<protocol::Message>{Reply(2), Reply(1)}));
  EXPECT_EQ(queue.owed().size(), 2u);
  queue.owed().Settle(id);
  EXPECT_EQ(queue.owed().Find(id), nullptr);
  EXPECT_EQ(queue.owed().size(), 1u);
}

class SendJournalTest : public ::testing::Test {
 protected:
  // A start: a fresh queue and journal over the same folder; what comes back.
  std::size_t Restart() {
    journal_.reset();
    queue_ = std::make_unique<SendQueue>();
    journal_ = std::make_unique<SendJournal>(dir_.path().toStdString() + "/Journal", log_, *queue_,
                                             nullptr, false);
    return journal_->Recover();
  }

  // What a batch of received messages owed: `count` replies from `from` on, kept.
  void Owe(int from, int count) {
    for (int seqNo = from; seqNo < from + count; ++seqNo) queue_->AppendOwed(Reply(seqNo));
    EXPECT_TRUE(journal_->Keep());
  }

  // The network acknowledges the next `count` messages.
  void Acknowledge(int count) {
    for (int i = 0; i < count; ++i) journal_->Settled(queue_->TakeFirst().owed);
  }

  std::vector<protocol::Message> Waiting() const {
    std::vector<protocol::Message> messages;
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
  std::vector<protocol::Message> expected;
  for (int seqNo = 401; seqNo <= 1000; ++seqNo) expected.push_back(Reply(seqNo));
  EXPECT_EQ(Waiting(), expected);
  EXPECT_EQ(queue_->requestCount(), 0u);
  EXPECT_EQ(log_.lines().back(),
            "Send journal : 600 message(s) owed to the network before, queued again");

  // Acknowledged out of order (one sent again after a failure): the one before stays owed, and
  // what follows it may go again, never missing.
  queue_->Requeue(queue_->TakeFirst());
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
  journal_ = std::make_unique<SendJournal>(dir_.path().toStdString() + "/Journal", log_, *queue_,
                                           nullptr, false);
  queue_->AppendOwed(Reply(1));
  EXPECT_FALSE(journal_->Keep());
  EXPECT_EQ(Waiting(), std::vector<protocol::Message>{Reply(1)});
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
  queue_->Requeue(queue_->TakeFirst());
  Acknowledge(99);
  EXPECT_EQ(journal_->outstanding(), 51u);

  ASSERT_EQ(Restart(), 51u);
  std::vector<protocol::Message> expected{Reply(1)};
  for (int seqNo = 101; seqNo <= 150; ++seqNo) expected.push_back(Reply(seqNo));
  EXPECT_EQ(Waiting(), expected);
  EXPECT_EQ(journal_->outstanding(), 51u);
}

// A kill left received messages 1 to 3 unprocessed and their replies kept. The start sends the
// replies again; the network acknowledges them while the recovered messages wait for the
// database; processed then, they owe the same replies, which must not go a second time. A
// message of this run owes its reply whatever was sent before.
TEST_F(SendJournalTest, ARecoveredMessageDoesNotOweAgainWhatAnEarlierRunKept) {
  Restart();
  for (std::uint64_t sequence = 1; sequence <= 3; ++sequence) {
    journal_->Answering(sequence, false);
    queue_->AppendOwed(Reply(static_cast<int>(sequence)));
  }
  EXPECT_TRUE(journal_->Keep());

  ASSERT_EQ(Restart(), 3u);
  Acknowledge(2);
  for (std::uint64_t sequence = 1; sequence <= 3; ++sequence) {
    journal_->Answering(sequence, true);
    EXPECT_FALSE(queue_->AppendOwed(Reply(static_cast<int>(sequence)))) << sequence;
  }
  EXPECT_EQ(Waiting(), std::vector<protocol::Message>{Reply(3)});

  journal_->Answering(4, false);
  EXPECT_TRUE(queue_->AppendOwed(Reply(1)));
}

// What an earlier day owed is given up at the start, logged whole, and not found again; today's
// goes out as stored.
TEST_F(SendJournalTest, WhatAnEarlierDayOwedIsGivenUpAtTheStart) {
  Restart();
  queue_->AppendOwed(Reply(1, "20240304"));
  queue_->AppendOwed(Reply(2));
  journal_->Keep();
  log_.clear();

  ASSERT_EQ(Restart(), 1u);
  EXPECT_EQ(Waiting(), std::vector<protocol::Message>{Reply(2)});
  EXPECT_EQ(log_.lines(),
            (std::vector<std::string>{
                "Send journal : owed message of an earlier day given up : " +
                    Reply(1, "20240304").bytes(),
                "Send journal : 1 message(s) owed to the network before, queued again"}));
  EXPECT_EQ(Restart(), 1u);
  EXPECT_EQ(Waiting(), std::vector<protocol::Message>{Reply(2)});
}

}  // namespace
}  // namespace kovo::links
