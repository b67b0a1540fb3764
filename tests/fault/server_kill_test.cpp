// kill -9 of the server program in the middle of the day, and a start on the same program folder
// and database: the journal's re-run stores no notice twice and sends the replies it owes, the
// business day is opened once per start, every notice is replied to once, and message numbers
// go on above every number already used, those reserved by object clients included.

#include <gtest/gtest.h>

#include <QProcess>
#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "server/object/client/object_client.h"
#include "tests/fault/program_fixture.h"
#include "tests/peers/upstream_delivery.h"
#include "tests/support/journal_bytes.h"

namespace kovo {
namespace {

constexpr int kSendWaitMs = 90000;

class ServerKillTest : public ProgramFixture {
 protected:
  // The messages the network received with code `code`, by message number.
  std::map<std::string, int> Received(const std::string& code) const {
    std::map<std::string, int> numbers;
    for (const auto& message : network_.received()) {
      if (message.bytes.substr(58, 7) == code) ++numbers[message.bytes.substr(65, 6)];
    }
    return numbers;
  }

  // Reserves `count` numbers through the object service; the last of them.
  int Reserve(int count) {
    object::ObjectClient client(kWaitMs);
    if (!object::ConnectToObjectService(client, folder_.objectService(), nullptr)) return -1;
    for (int attempt = 0; attempt < 50; ++attempt) {
      const int previous = client.Max_seqno(count);
      if (previous >= 0) return previous + count;
    }
    return -1;
  }

  // Deposit notices `from` to `to` whose reply the network has received at least once.
  int RepliedTo(int from, int to) const {
    const std::map<std::string, int> replies = Received("0210300");
    int replied = 0;
    for (int number = from; number <= to; ++number) {
      replied += replies.contains(std::to_string(700000 + number));
    }
    return replied;
  }

  // Whether the server logged the network's acknowledgement of the reply to each of the notices
  // `from` to `to`: it settles a reply in the send journal as it logs that line.
  bool AcknowledgedAll(int from, int to) const {
    const std::string text = folder_.logText();
    for (int number = from; number <= to; ++number) {
      const std::string line = "ACK message Received : 0210300 : " + std::to_string(700000 + number);
      if (text.find(line) == std::string::npos) return false;
    }
    return true;
  }

  // The number in front of `suffix` in the last log line that holds it; -1: none.
  int LoggedCount(const std::string& suffix) const {
    const std::string text = folder_.logText();
    const auto end = text.rfind(suffix);
    if (end == std::string::npos) return -1;
    auto begin = end;
    while (begin > 0 && std::isdigit(static_cast<unsigned char>(text[begin - 1]))) --begin;
    return begin == end ? -1 : std::stoi(text.substr(begin, end - begin));
  }

  void AppendToConfig(const std::string& lines) {
    std::ofstream(folder_.path().toStdString() + "/config.ini", std::ios::app) << lines;
  }

  // The highest message number the server gave a message of its own (a reply keeps the
  // network's number).
  int HighestSent() const {
    int highest = 0;
    for (const auto& message : network_.received()) {
      if (message.bytes.substr(58, 7) == "0210300") continue;
      highest = std::max(highest, std::stoi(message.bytes.substr(65, 6)));
    }
    return highest;
  }
};

TEST_F(ServerKillTest, AKillDuringTheDayRepeatsNothingAndNumbersGoOnAboveTheUsedOnes) {
  auto server = folder_.start();
  ASSERT_TRUE(WaitForReceivePort()) << folder_.logText();
  // The open goes out and is answered: the bank is open.
  ASSERT_TRUE(WaitFor([&] { return answering_.delivered() == 1; }, kWaitMs)) << folder_.logText();
  ASSERT_EQ(Received("0800100").size(), 1u);

  // A day's work: notices stored and replied to, numbers reserved by an object client.
  peers::UpstreamDelivery morning;
  morning.Deliver("127.0.0.1", recvPort_, {Notices(1, 30)});
  ASSERT_TRUE(WaitFor([&] { return morning.done(); }, kWaitMs));
  ASSERT_TRUE(morning.ok()) << morning.problems().front();
  ASSERT_TRUE(WaitFor([&] { return Count("SELECT COUNT(*) FROM deposit") == "30"; }, kWaitMs));
  const int reserved = Reserve(5);
  ASSERT_GT(reserved, HighestSent());
  ASSERT_TRUE(WaitFor([&] { return Received("0210300").size() == 30; }, kWaitMs));

  // A batch answered "1111" and still open, then kill -9.
  peers::UpstreamDelivery held;
  held.Deliver("127.0.0.1", recvPort_,
               {Notices(31, 40), peers::UpstreamDelivery::Split::kWhole, false});
  ASSERT_TRUE(WaitFor([&] { return held.done(); }, kWaitMs));
  ASSERT_EQ(held.replies(), std::vector<std::string>(10, "1111"));
  server->kill();
  ASSERT_TRUE(server->waitForFinished(kWaitMs));
  held.Close();

  auto restarted = folder_.start();
  ASSERT_TRUE(WaitForReceivePort()) << folder_.logText();
  ASSERT_TRUE(WaitFor([&] { return Count("SELECT COUNT(*) FROM deposit") == "40"; }, kWaitMs))
      << Count("SELECT COUNT(*) FROM deposit");
  // The replies the journal's re-run owes go out too.
  ASSERT_TRUE(WaitFor([&] { return Received("0210300").size() == 40; }, kWaitMs))
      << Received("0210300").size();
  // Every start opens the day once (its start-up resets the open state); this one's open has a
  // number above every number the first run used, the reserved ones included.
  ASSERT_TRUE(WaitFor([&] { return Received("0800100").size() == 2; }, kWaitMs));
  EXPECT_EQ(std::stoi(Received("0800100").rbegin()->first), reserved + 1);

  // Numbers go on above every one used, by the server and by object clients.
  const int next = Reserve(1);
  EXPECT_EQ(next, reserved + 2);
  peers::UpstreamDelivery afternoon;
  afternoon.Deliver("127.0.0.1", recvPort_, {Notices(42, 42)});  // 41 is missing: asked again
  ASSERT_TRUE(WaitFor([&] { return afternoon.done(); }, kWaitMs));
  ASSERT_TRUE(WaitFor([&] { return Received("0200640").size() == 1; }, kWaitMs))
      << folder_.logText();
  EXPECT_EQ(HighestSent(), next + 1);

  restarted->terminate();
  ASSERT_TRUE(restarted->waitForFinished(kWaitMs));

  // Nothing twice: one open per start, one row and one reply per notice.
  EXPECT_EQ(Received("0800100").size(), 2u);
  for (const auto& [code, counts] :
       {std::pair{"0800100", Received("0800100")}, {"0210300", Received("0210300")}}) {
    for (const auto& [number, times] : counts) EXPECT_EQ(times, 1) << code << " " << number;
  }
  EXPECT_EQ(Received("0210300").size(), 41u);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM deposit"), "41");
  EXPECT_EQ(Count("SELECT COUNT(DISTINCT ORG_SEQNO) FROM deposit"), "41");
  EXPECT_EQ(folder_.count("Receive journal : 10 message(s) received and not processed before"), 1);
}

// A power cut can take the journal's done marks (they are not synced): the next start runs the
// stored notices again, and their unique keys keep every one to a single row.
TEST_F(ServerKillTest, NoticesRunAgainForALostDoneMarkAreNotStoredTwice) {
  auto server = folder_.start();
  ASSERT_TRUE(WaitForReceivePort()) << folder_.logText();
  ASSERT_TRUE(WaitFor([&] { return answering_.delivered() == 1; }, kWaitMs));  // the open's answer
  peers::UpstreamDelivery batch;
  batch.Deliver("127.0.0.1", recvPort_, {Notices(1, 20)});
  ASSERT_TRUE(WaitFor([&] { return batch.done(); }, kWaitMs));
  ASSERT_TRUE(WaitFor([&] { return Count("SELECT COUNT(*) FROM deposit") == "20"; }, kWaitMs));
  server->kill();
  ASSERT_TRUE(server->waitForFinished(kWaitMs));

  // Only the message records stay.
  const std::string path = folder_.path().toStdString() + "/Journal/receive.jnl";
  const std::string messagesOnly = MessageRecordsOnly(FileBytes(path));
  ASSERT_EQ(messagesOnly.size(), 21 * 313u);  // the open's answer too
  WriteFileBytes(path, messagesOnly);

  auto restarted = folder_.start();
  ASSERT_TRUE(folder_.waitForCount("DEPOSIT notice already stored", 20)) << folder_.logText();
  restarted->terminate();
  ASSERT_TRUE(restarted->waitForFinished(kWaitMs));
  EXPECT_EQ(folder_.count("Receive journal : 21 message(s) received and not processed before"), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM deposit"), "20");
  EXPECT_EQ(Count("SELECT COUNT(DISTINCT ORG_SEQNO) FROM deposit"), "20");
}

// One bit flipped in the journal record of a notice answered "1111" and not yet processed: that
// record is set aside and named with its message, and every other notice, before and after it,
// is stored once.
TEST_F(ServerKillTest, ADamagedJournalRecordCostsOnlyItselfAndIsLoggedWhole) {
  auto server = folder_.start();
  ASSERT_TRUE(WaitForReceivePort()) << folder_.logText();
  ASSERT_TRUE(WaitFor([&] { return answering_.delivered() == 1; }, kWaitMs));  // the open's answer
  peers::UpstreamDelivery held;
  held.Deliver("127.0.0.1", recvPort_,
               {Notices(1, 100), peers::UpstreamDelivery::Split::kWhole, false});
  ASSERT_TRUE(WaitFor([&] { return held.done(); }, kWaitMs));
  ASSERT_EQ(held.replies(), std::vector<std::string>(100, "1111"));
  server->kill();
  ASSERT_TRUE(server->waitForFinished(kWaitMs));
  held.Close();

  const std::string path = folder_.path().toStdString() + "/Journal/receive.jnl";
  std::string journal = FileBytes(path);
  const std::size_t tenth = journal.find(Notice(10));
  ASSERT_NE(tenth, std::string::npos);
  journal[tenth + 150] = static_cast<char>(journal[tenth + 150] ^ 0x10);
  WriteFileBytes(path, journal);

  auto restarted = folder_.start();
  ASSERT_TRUE(WaitFor([&] { return Count("SELECT COUNT(*) FROM deposit") == "99"; }, kWaitMs))
      << Count("SELECT COUNT(*) FROM deposit") << "\n"
      << folder_.logText();
  restarted->terminate();
  ASSERT_TRUE(restarted->waitForFinished(kWaitMs));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM deposit"), "99");
  EXPECT_EQ(Count("SELECT COUNT(DISTINCT ORG_SEQNO) FROM deposit"), "99");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM deposit WHERE ORG_SEQNO + 0 = 10"), "0");
  EXPECT_EQ(folder_.count("Receive journal : 99 message(s) received and not processed before"), 1);
  // Named, with the message as it was kept (the flipped byte included), and kept beside the
  // journal.
  EXPECT_EQ(folder_.count("Receive journal : damaged record set aside in receive.jnl.damaged"), 1);
  EXPECT_EQ(folder_.count(journal.substr(tenth, 300)), 1) << folder_.logText();
  EXPECT_NE(FileBytes(path + ".damaged").find(journal.substr(tenth, 300)), std::string::npos);
}

// Replies still queued when the server is killed or closed go out after the next start, each
// at least once, and the log counts what was carried over. (The send link sends one message
// per SEND_SOCK_TIME, 300 ms at least, so thirty replies stand for the thousand of a busy day.)
TEST_F(ServerKillTest, RepliesQueuedAtAKillOrACloseGoOutAfterTheNextStart) {
  constexpr int kNotices = 30;
  AppendToConfig("[OPTION]\r\nSEND_SOCK_TIME=300\r\n");
  const std::string carried = " message(s) owed to the network before, queued again";
  const std::string leftAtClose =
      " message(s) owed to the network left in the send journal for the next start";
  struct Way {
    const char* name;
    bool kill;
    int from;
  };
  const Way ways[] = {{"kill -9", true, 1}, {"SIGTERM", false, 1 + kNotices}};
  // Each start's open is owed to the network as the replies are: it is answered before a round
  // stops, so only replies are left owed.
  int opens = 0;
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    const int to = way.from + kNotices - 1;
    auto server = folder_.start();
    ASSERT_TRUE(WaitForReceivePort()) << folder_.logText();
    ++opens;
    ASSERT_TRUE(WaitFor([&] { return answering_.delivered() == opens; }, kWaitMs));
    peers::UpstreamDelivery batch;
    batch.Deliver("127.0.0.1", recvPort_, {Notices(way.from, to)});
    ASSERT_TRUE(WaitFor([&] { return batch.done(); }, kWaitMs));
    ASSERT_TRUE(WaitFor([&] { return Count("SELECT COUNT(*) FROM deposit") == std::to_string(to); },
                        kWaitMs));
    // A few replies are out; the rest wait in the queue.
    ASSERT_TRUE(WaitFor([&] { return RepliedTo(way.from, to) >= 3; }, kWaitMs));
    if (way.kill) {
      server->kill();
    } else {
      server->terminate();
    }
    ASSERT_TRUE(server->waitForFinished(kWaitMs));
    const int owed = kNotices - RepliedTo(way.from, to);
    ASSERT_GT(owed, 0);
    if (!way.kill) {
      EXPECT_GE(LoggedCount(leftAtClose), owed);
      EXPECT_EQ(folder_.count(leftAtClose), 1);
    }

    auto restarted = folder_.start();
    ASSERT_TRUE(WaitForReceivePort()) << folder_.logText();
    ASSERT_TRUE(WaitFor([&] { return RepliedTo(way.from, to) == kNotices; }, kSendWaitMs))
        << RepliedTo(way.from, to) << "\n"
        << folder_.logText();
    // What was still owed, the one on its way at the stop included, and no more.
    EXPECT_GE(LoggedCount(carried), owed);
    EXPECT_LE(LoggedCount(carried), owed + 1);
    if (!way.kill) {
      EXPECT_EQ(LoggedCount(carried), LoggedCount(leftAtClose));
    }
    // The last reply is out but may wait for its acknowledgement; closing before it comes would
    // leave it owed to the next round.
    ASSERT_TRUE(WaitFor([&] { return AcknowledgedAll(way.from, to); }, kWaitMs))
        << folder_.logText();
    ++opens;
    ASSERT_TRUE(WaitFor([&] { return answering_.delivered() == opens; }, kWaitMs));
    restarted->terminate();
    ASSERT_TRUE(restarted->waitForFinished(kWaitMs));
  }
  EXPECT_EQ(folder_.count(carried), 2);
  // Stored once each: the replies came from the send journal, not from the notices again.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM deposit"), std::to_string(2 * kNotices));
  EXPECT_EQ(Count("SELECT COUNT(DISTINCT ORG_SEQNO) FROM deposit"), std::to_string(2 * kNotices));
}

}  // namespace
}  // namespace kovo
