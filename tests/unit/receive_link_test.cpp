// The upstream receive link over loopback, with the network's delivering side: assembly of
// messages however they are cut, the replies, the labels and socket log, the hand-over of the
// batch at the close, and a message cut short by its connection's close.

#include "server/links/receive_link.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/text.h"
#include "server/core/send_queue.h"
#include "server/core/server_config.h"
#include "server/protocol/message.h"
#include "server/protocol/reply_rule.h"
#include "server/window/link_status_text.h"
#include "tests/peers/upstream_delivery.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/recording_log.h"
#include "tests/support/test_application.h"
#include "tests/support/wait_for.h"

namespace kovo::links {
namespace {

using peers::UpstreamDelivery;

// Keeps every batch it is given and empties the list, as the dispatcher does.
class RecordingProcessor final : public BatchProcessor {
 public:
  void ProcessRecvList(ReceivedMessages& recvList,
                       const std::function<void()>& entryRemoved) override {
    std::vector<std::string>& batch = batches.emplace_back();
    for (const protocol::Message& message : recvList) batch.push_back(message.bytes());
    while (!recvList.empty()) {
      if (handler) handler(recvList.front());
      recvList.pop_front();
      entryRemoved();
    }
  }
  std::vector<std::vector<std::string>> batches;
  // Runs on each message before it is removed, as a message's handler would.
  std::function<void(const protocol::Message&)> handler;
};

std::string Message(std::string_view service, std::string_view code, std::string_view seqNo,
                    std::string_view response = "0000") {
  protocol::Message message;
  message.setService(service);
  message.writeText(58, 7, code);
  message.writeText(65, 6, seqNo);
  message.setSendDate("20240305");
  message.writeText(85, 4, response);
  message.writeText(120, 10, "BODY" + std::string(seqNo));
  return message.bytes();
}

std::string Answer(std::string_view seqNo, std::string_view response = "0000") {
  return Message("QX2", "0110100", seqNo, response);
}

// Both journals in a folder of their own, in use by `link` while the object lives; each message
// processed owes `replies` replies.
class LinkJournals {
 public:
  LinkJournals(ReceiveLink& link, RecordingProcessor& processor, Log& log, int replies)
      : received(folder, log),
        owed(folder, log, queue, &received, false),
        link_(link),
        processor_(processor) {
    received.Open();
    owed.Recover();
    link.SetJournal(&received);
    link.SetSendJournal(&owed);
    processor.handler = [this, replies](const protocol::Message& message) {
      for (int i = 0; i < replies; ++i) queue.AppendOwed(protocol::MakeReply(message));
    };
  }
  ~LinkJournals() {
    link_.SetSendJournal(nullptr);
    link_.SetJournal(nullptr);
    processor_.handler = nullptr;
  }

  QTemporaryDir dir;
  const std::string folder = dir.path().toStdString() + "/Journal";
  ReceiveJournal received;
  SendQueue queue;
  SendJournal owed;

 private:
  ReceiveLink& link_;
  RecordingProcessor& processor_;
};

class ReceiveLinkTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { TestCoreApplication(); }

  void SetUp() override {
    config_.RecvPort = 0;  // any free port
    RecordingLog resolving;
    link_.SetAllowedPeers(ReceivePeers::Resolve("127.0.0.1", {}, resolving));
    ASSERT_TRUE(link_.Open()) << link_.errorString().toStdString();
    // The label texts and socket log lines, as the window words what the link reports.
    auto recordCount = [](std::vector<std::string>& into) {
      return [&into](int count) { into.push_back(std::to_string(count)); };
    };
    QObject::connect(&link_, &ReceiveLink::receivedCountChanged, recordCount(rcvCnt_));
    QObject::connect(&link_, &ReceiveLink::waitingCountChanged, recordCount(rcvWaitCnt_));
    QObject::connect(
        &link_, &ReceiveLink::messageAccepted,
        [this](const QDateTime& at, const QByteArray& kindName, const QByteArray& response) {
          rcvDetail_.push_back(window::LastMessageText(at, kindName.toStdString()));
          rcvStat_.push_back(window::ReceivedStateText(response.toStdString()));
        });
    QObject::connect(&link_, &ReceiveLink::socketEvent, [this](SocketEvent event, int count) {
      memo2_.push_back(window::SocketLogText(event, count));
    });
  }

  // Delivers the plan, and waits for its batch when the plan closes the connection.
  void Deliver(UpstreamDelivery& peer, UpstreamDelivery::Plan plan) {
    const std::size_t batches = processor_.batches.size();
    const bool closes = plan.closeAtEnd;
    peer.Deliver("127.0.0.1", link_.serverPort(), std::move(plan));
    ASSERT_TRUE(WaitFor([&] { return peer.done(); }));
    EXPECT_TRUE(peer.ok()) << (peer.problems().empty() ? "" : peer.problems().front());
    if (closes) {
      ASSERT_TRUE(WaitFor([&] { return processor_.batches.size() > batches; }));
    }
  }

  std::unique_ptr<UpstreamDelivery> Connect() {
    auto peer = std::make_unique<UpstreamDelivery>();
    peer->ConnectTo("127.0.0.1", link_.serverPort());
    EXPECT_TRUE(WaitFor([&] { return peer->connected(); }));
    return peer;
  }

  ManualClock clock_{QDateTime(QDate(2024, 3, 5), QTime(14, 30, 15))};
  ScopedClock useClock_{clock_};
  RecordingLog log_;
  ServerConfig config_;
  RecordingProcessor processor_;
  ReceiveLink link_{log_, config_, processor_};
  std::vector<std::string> rcvCnt_, rcvWaitCnt_, rcvDetail_, rcvStat_, memo2_;
};

TEST_F(ReceiveLinkTest, MessagesAreAssembledHoweverTheyAreCut) {
  using Split = UpstreamDelivery::Split;
  struct Case {
    const char* name;
    Split split;
    int messages;
  } cases[] = {
      {"whole", Split::kWhole, 3},
      {"100 + 200", Split::kHundredThenRest, 2},
      {"600 at once", Split::kTwoAtOnce, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t batch = processor_.batches.size();
    std::vector<std::string> messages;
    for (int i = 1; i <= c.messages; ++i) messages.push_back(Answer("00000" + std::to_string(i)));
    UpstreamDelivery peer;
    Deliver(peer, {messages, c.split, true});
    // One "1111" for every message (the peer checks each) and one entry each, in order.
    EXPECT_EQ(peer.replies(), std::vector<std::string>(messages.size(), "1111"));
    ASSERT_EQ(processor_.batches.size(), batch + 1);
    EXPECT_EQ(processor_.batches.back(), messages);
    EXPECT_EQ(link_.PartialBytes(), 0);
  }
  EXPECT_EQ(link_.RecvCount(), 9);
  EXPECT_EQ(rcvCnt_.back(), "9");
}

TEST_F(ReceiveLinkTest, ALone299BytesGetNoReply) {
  auto peer = Connect();
  peer->Write(Answer("000001").substr(0, 299));
  ASSERT_TRUE(WaitFor([&] { return link_.PartialBytes() == 299; }));
  QTest::qWait(50);
  EXPECT_TRUE(peer->replies().empty());
  EXPECT_TRUE(peer->pendingBytes().empty());
  EXPECT_TRUE(link_.RecvList().empty());
  EXPECT_EQ(link_.RecvCount(), 0);
}

TEST_F(ReceiveLinkTest, RepliesLabelsAndSocketLogOfEachMessage) {
  std::string withNuls = Answer("000003", "0010");
  withNuls[40] = '\0';
  withNuls[299] = '\0';
  struct Case {
    const char* name;
    std::string message;
    std::string reply;
    std::string stored;  // the list entry
    std::string stat;    // lbRcvStat afterwards; "" when not changed
  } cases[] = {
      {"normal", Answer("000001"), "1111", Answer("000001"), "정상처리"_cp949},
      {"VAS", Message("VAS", "0200300", "000002"), "1111", Message("VAS", "0200300", "000002"),
       "정상처리"_cp949},
      {"NULs, response 0010", withNuls, "1111", Answer("000003", "0010"), "0010"},
      {"service ABC", Message("ABC", "0110100", "000004"), "2222",
       Message("ABC", "0110100", "000004"), ""},
  };
  const std::string received = "업체서버 <------ NORVA-SERVER : 전문수신"_cp949;
  const std::string ackSent = "업체서버 ------> NORVA-SERVER : ACK 전송"_cp949;
  auto peer = Connect();
  int count = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_.clear();
    memo2_.clear();
    rcvStat_.clear();
    rcvDetail_.clear();
    peer->Write(c.message);
    ++count;
    ASSERT_TRUE(WaitFor([&] { return peer->replies().size() == static_cast<size_t>(count); }));
    EXPECT_EQ(peer->replies().back(), c.reply);
    EXPECT_EQ(link_.RecvList().back().bytes(), c.stored);
    EXPECT_EQ(rcvCnt_.back(), std::to_string(count));
    EXPECT_EQ(rcvWaitCnt_.back(), std::to_string(count));  // kept, also when refused
    EXPECT_EQ(memo2_, (std::vector<std::string>{received, ackSent}));
    if (c.stat.empty()) {
      EXPECT_TRUE(rcvStat_.empty());
      EXPECT_TRUE(rcvDetail_.empty());
      EXPECT_EQ(log_.lines(), std::vector<std::string>{"Client Read Error Packet : " + c.stored});
    } else {
      EXPECT_EQ(rcvStat_, std::vector<std::string>{c.stat});
      ASSERT_EQ(rcvDetail_.size(), 1u);
      EXPECT_EQ(rcvDetail_[0].substr(0, 20), "2024-03-05 14:30:15 ");
      EXPECT_TRUE(log_.lines().empty());
    }
  }
}

TEST_F(ReceiveLinkTest, TheCloseHandsTheBatchOverOnceInArrivalOrder) {
  const std::vector<std::string> messages = {Answer("000001"), Message("ABC", "0110100", "000002"),
                                             Answer("000003")};
  UpstreamDelivery peer;
  Deliver(peer, {messages, UpstreamDelivery::Split::kWhole, true});
  ASSERT_EQ(processor_.batches.size(), 1u);
  EXPECT_EQ(processor_.batches[0], messages);
  EXPECT_TRUE(link_.RecvList().empty());
  EXPECT_EQ(rcvWaitCnt_.back(), "0");
  EXPECT_EQ(memo2_.back(), "업체서버 <--X--> NORVA-SERVER : TCP-CLOSE - 수신전문갯수:3"_cp949);

  // A connection that stays open leaves its messages waiting, each answered.
  UpstreamDelivery open;
  Deliver(open, {{Answer("000004")}, UpstreamDelivery::Split::kWhole, false});
  EXPECT_EQ(open.replies(), std::vector<std::string>{"1111"});
  EXPECT_EQ(link_.RecvList().size(), 1u);
  EXPECT_EQ(processor_.batches.size(), 1u);
}

TEST_F(ReceiveLinkTest, AMessageCutShortByItsCloseIsDiscarded) {
  auto first = Connect();
  first->Write(Answer("000001").substr(0, 150));
  ASSERT_TRUE(WaitFor([&] { return link_.PartialBytes() == 150; }));
  first->Close();
  ASSERT_TRUE(WaitFor([&] { return processor_.batches.size() == 1; }));
  EXPECT_TRUE(processor_.batches[0].empty());
  const auto lines = log_.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(0, 48), "Incomplete message discarded at close : 150 byte");
  EXPECT_EQ(link_.PartialBytes(), 0);

  // The next connection's message stands on its own.
  UpstreamDelivery second;
  Deliver(second, {{Answer("000002")}, UpstreamDelivery::Split::kWhole, true});
  ASSERT_EQ(processor_.batches.size(), 2u);
  EXPECT_EQ(processor_.batches[1], std::vector<std::string>{Answer("000002")});
}

// The network resets its connection right after a whole message: the reply cannot be written,
// and the socket layer reports the close from inside that write. The message is whole and is
// processed; nothing may call it incomplete.
TEST_F(ReceiveLinkTest, AResetMetByTheReplyKeepsTheWholeMessage) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(link_.serverPort());
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_TRUE(WaitFor([&] { return !link_.findChildren<QTcpSocket*>().empty(); }));
  const std::string message = Answer("000001");
  ASSERT_EQ(::send(fd, message.data(), message.size(), 0), 300);
  const linger reset{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  ::close(fd);  // both arrive before the link reads

  ASSERT_TRUE(WaitFor([&] { return processor_.batches.size() == 1; }));
  EXPECT_EQ(processor_.batches[0], std::vector<std::string>{message});
  for (const std::string& line : log_.lines()) {
    EXPECT_FALSE(line.starts_with("Incomplete message")) << line;
  }
  EXPECT_EQ(link_.PartialBytes(), 0);
}

// Two connections whose bytes interleave: each message is assembled from its own connection's
// bytes, answered on that connection and kept whole.
TEST_F(ReceiveLinkTest, InterleavedConnectionsNeverCrossTheirBytes) {
  auto slow = Connect();
  auto fast = Connect();
  const std::string first = Answer("000001");
  const std::string second = Answer("000002");
  slow->Write(first.substr(0, 150));
  ASSERT_TRUE(WaitFor([&] { return link_.PartialBytes() == 150; }));
  fast->Write(second);
  ASSERT_TRUE(WaitFor([&] { return fast->replies().size() == 1; }));
  EXPECT_TRUE(slow->replies().empty());
  slow->Write(first.substr(150));
  ASSERT_TRUE(WaitFor([&] { return slow->replies().size() == 1; }));
  EXPECT_EQ(fast->replies(), std::vector<std::string>{"1111"});
  ASSERT_EQ(link_.RecvList().size(), 2u);
  EXPECT_EQ(link_.RecvList()[0].bytes(), second);
  EXPECT_EQ(link_.RecvList()[1].bytes(), first);
  EXPECT_EQ(link_.PartialBytes(), 0);
}

// With a journal, a message is journaled before its reply and marked done once processed; a
// message the journal cannot keep is never answered, and its connection is closed.
TEST_F(ReceiveLinkTest, TheJournalHoldsWhatWasAnsweredUntilItIsProcessed) {
  QTemporaryDir folder;
  const std::string journalFolder = folder.path().toStdString() + "/Journal";
  ReceiveJournal journal(journalFolder, log_);
  journal.Open();
  link_.SetJournal(&journal);

  auto open = Connect();
  open->Write(Answer("000001"));
  ASSERT_TRUE(WaitFor([&] { return open->replies().size() == 1; }));
  {
    ReceiveJournal afterACrash(journalFolder, log_);
    const auto pending = afterACrash.Open();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].message.bytes(), Answer("000001"));
  }
  open->Close();
  ASSERT_TRUE(WaitFor([&] { return processor_.batches.size() == 1; }));
  EXPECT_EQ(journal.doneSequence(), 1u);
  EXPECT_TRUE(ReceiveJournal(journalFolder, log_).Open().empty());

  log_.clear();
  auto refused = Connect();
  {
    FileSizeLimit full(std::filesystem::file_size(journal.path()) + 100);
    refused->Write(Answer("000002"));
    ASSERT_TRUE(WaitFor([&] { return refused->closed(); }));
  }
  EXPECT_TRUE(refused->replies().empty());
  EXPECT_TRUE(link_.RecvList().empty());
  ASSERT_FALSE(log_.lines().empty());
  EXPECT_TRUE(
      log_.lines()[0].starts_with("Receive journal write failed, message not acknowledged : "));
  EXPECT_TRUE(log_.lines()[0].ends_with(Answer("000002")));
  link_.SetJournal(nullptr);
}

// What a processed message owes the network is in the send journal before the message counts
// as done; while the send journal cannot keep it, the message stays in the receive journal.
TEST_F(ReceiveLinkTest, AMessageIsDoneOnlyOnceWhatItOwesIsKept) {
  LinkJournals journals(link_, processor_, log_, 1);
  const std::string& journalFolder = journals.folder;
  ReceiveJournal& journal = journals.received;
  SendQueue& queue = journals.queue;

  UpstreamDelivery network;
  Deliver(network, {{Answer("000001"), Answer("000002")}});
  EXPECT_EQ(journal.doneSequence(), 2u);
  EXPECT_EQ(queue.size(), 2u);
  EXPECT_EQ(queue.requestCount(), 0u);
  {
    SendQueue afterACrash;
    EXPECT_EQ(SendJournal(journalFolder, log_, afterACrash, nullptr, false).Recover(), 2u);
  }

  // Never opened: a send journal that cannot write.
  SendQueue otherQueue;
  SendJournal broken(journalFolder + "2", log_, otherQueue, &journal, false);
  link_.SetSendJournal(&broken);
  processor_.handler = [&](const protocol::Message& message) {
    otherQueue.AppendOwed(protocol::MakeReply(message));
  };
  UpstreamDelivery later;
  Deliver(later, {{Answer("000003")}});
  EXPECT_EQ(otherQueue.size(), 1u);  // it goes all the same
  EXPECT_EQ(journal.doneSequence(), 2u);
  const auto pending = ReceiveJournal(journalFolder, log_).Open();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].message.bytes(), Answer("000003"));
}

// The send journal cannot write once (a full disk): the message stays held in the receive
// journal only until a later write keeps what it owed, and a restart then repeats nothing.
TEST_F(ReceiveLinkTest, OneFailedSendJournalWriteHoldsTheDoneMarkOnlyUntilTheNextGoodOne) {
  // Three replies a message: the send journal grows faster than the receive journal.
  LinkJournals journals(link_, processor_, log_, 3);
  {
    FileSizeLimit full(800);
    UpstreamDelivery network;
    Deliver(network, {{Answer("000001")}});
  }
  EXPECT_EQ(journals.received.doneSequence(), 0u);
  UpstreamDelivery later;
  Deliver(later, {{Answer("000002")}});
  EXPECT_EQ(journals.received.doneSequence(), 2u);

  EXPECT_TRUE(ReceiveJournal(journals.folder, log_).Open().empty());
  SendQueue afterACrash;
  EXPECT_EQ(SendJournal(journals.folder, log_, afterACrash, nullptr, false).Recover(), 6u);
}

TEST_F(ReceiveLinkTest, APortInUseCannotBeOpened) {
  ServerConfig taken;
  taken.RecvPort = link_.serverPort();
  RecordingProcessor processor;
  ReceiveLink second(log_, taken, processor);
  EXPECT_FALSE(second.Open());
  EXPECT_FALSE(second.errorString().isEmpty());
  EXPECT_FALSE(second.isListening());
}

TEST_F(ReceiveLinkTest, SocketErrorsAreLoggedAndHandledByKind) {
  using Error = QAbstractSocket::SocketError;
  struct Case {
    Error error;
    std::vector<std::string> lines;  // leading lines of the log
    bool closesConnection;
    bool startsSendTimer;
  } cases[] = {
      // The system's error number and text behind Qt's enum value.
      {Error::NetworkError, {"Server Socket Error : 101 Network is unreachable"}, true, false},
      {Error::SocketResourceError,
       {"Server Socket Error : 105 No buffer space available"},
       true,
       false},
      {Error::SocketTimeoutError, {"Server Socket Error : 110 Connection timed out"}, false, true},
      {Error::UnknownSocketError,
       {"Server Socket Error : 0 ", "Server Socket Error not cleared : "},
       false,
       false},
      {Error::RemoteHostClosedError, {}, false, false},
  };
  int sendTimerStarts = 0;
  link_.SetSendTimerStarter([&] { ++sendTimerStarts; });
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.error));
    log_.clear();
    sendTimerStarts = 0;
    auto peer = Connect();
    QTcpSocket* socket = nullptr;
    ASSERT_TRUE(WaitFor([&] {
      for (QTcpSocket* s : link_.findChildren<QTcpSocket*>()) {
        if (s->state() == QAbstractSocket::ConnectedState) socket = s;
      }
      return socket != nullptr;
    }));
    link_.ServerSocketClientError(socket, c.error);
    auto lines = log_.lines();
    ASSERT_EQ(lines.size(), c.lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].substr(0, c.lines[i].size()), c.lines[i]);
    }
    EXPECT_EQ(sendTimerStarts, c.startsSendTimer ? 1 : 0);
    if (c.closesConnection) {
      EXPECT_TRUE(WaitFor([&] { return peer->closed(); }));
    } else {
      QTest::qWait(20);
      EXPECT_FALSE(peer->closed());
    }
    peer->Close();
    ASSERT_TRUE(WaitFor([&] { return link_.findChildren<QTcpSocket*>().empty(); }));
  }
}

}  // namespace
}  // namespace kovo::links
