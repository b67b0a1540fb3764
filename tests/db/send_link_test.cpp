#include "server/links/send_link.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/text.h"
#include "server/core/link_limits.h"
#include "server/core/send_queue.h"
#include "server/core/server_config.h"
#include "server/core/shared_settings.h"
#include "server/database/server_database.h"
#include "server/protocol/message.h"
#include "server/window/link_status_text.h"
#include "tests/peers/upstream_peer.h"
#include "tests/support/recording_log.h"
#include "tests/support/test_application.h"
#include "tests/support/test_database.h"

namespace kovo::links {
namespace {

using peers::UpstreamPeer;

constexpr int kIntervalMs = 20;
constexpr const char* kToday = "20240630";
constexpr const char* kYesterday = "20240629";

// A link whose write to the connection can be made to fail for chosen sequence numbers: -1 for
// a failed send, 0..299 for a short one (that many bytes really go out).
class TestLink : public SendLink {
 public:
  using SendLink::SendLink;
  std::map<std::string, qint64> writeFailures;

 protected:
  qint64 WriteToConnection(const char* data, qint64 size) override {
    const auto found = writeFailures.find(std::string(data + 65, 6));
    if (found == writeFailures.end()) return SendLink::WriteToConnection(data, size);
    if (found->second <= 0) return found->second;
    return SendLink::WriteToConnection(data, found->second);
  }
};

// Runs the event loop until `done` holds, checking it every millisecond. (QTest::qWaitFor sleeps
// 10 ms between rounds, which would hide a link that does not wait its interval.)
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
  if (done()) return true;
  QEventLoop loop;
  QTimer poll;
  poll.setTimerType(Qt::PreciseTimer);
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  poll.start(1);
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  loop.exec();
  return done();
}

std::string makeMessage(const std::string& code, int seqNo, const std::string& date) {
  protocol::Message message;
  message.setService("QX2");
  message.setSendFlag('1');
  message.setSendId("KOVO000001");
  message.setRecvId("BANK000020");
  message.setFirmId("FIRM0001");
  message.setBankId("20");
  message.writeText(protocol::header::kMessageCode, code);
  message.setSeqNo(std::to_string(seqNo));
  message.setSendDate(date);
  message.setSendTime("093000");
  message.writeText(120, 180, "본문 "_cp949 + code + " " + std::to_string(seqNo));
  return message.bytes();
}

class SendLinkTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { TestCoreApplication(); }

  SendLinkTest() {
    database_.Mydb1().setSettings(db_.settings());
    database_.Mydb1().connect();
    settings_.gbSEND_SOCK_TIME = kIntervalMs;
    EXPECT_TRUE(peer_.Listen());
    config_.ServerIP = "127.0.0.1";
    config_.Transport = peer_.port();
    link_ = std::make_unique<TestLink>(database_, log_, queue_, settings_, config_);
    // The label texts, as the window words what the link reports.
    QObject::connect(link_.get(), &SendLink::sentCountChanged,
                     [this](int count) { sentCountTexts_.push_back(QByteArray::number(count)); });
    QObject::connect(link_.get(), &SendLink::waitingCountChanged,
                     [this](int count) { waitCountTexts_.push_back(QByteArray::number(count)); });
    QObject::connect(link_.get(), &SendLink::messageWritten,
                     [this](const QDateTime& at, const QByteArray& kindName) {
                       detailTexts_.push_back(QByteArray::fromStdString(
                           window::LastMessageText(at, kindName.toStdString())));
                       statusTexts_.push_back(QByteArray::fromStdString(window::SentStateText()));
                     });
  }

  void insertRow(const std::string& table, int seqNo, const std::string& date) {
    db_.connection().exec("INSERT INTO " + table + " (SendDate, SeqNo, sr_flag) VALUES ('" + date +
                          "', " + std::to_string(seqNo) + ", '1')");
  }

  std::string srFlag(const std::string& table, int seqNo, const std::string& date) {
    db::Result result = db_.connection().query("SELECT sr_flag FROM " + table +
                                               " WHERE SeqNo = " + std::to_string(seqNo) +
                                               " AND SendDate = '" + date + "'");
    return result.next() ? result.value(0) : "(no row)";
  }

  void send(const std::string& message) {
    queue_.AppendRequest(*protocol::Message::fromBytes(message));
    queue_.ApplyArmingRule();
  }

  // A message a received message owes, as a handler appends it.
  void owe(const std::string& message) {
    queue_.AppendOwed(*protocol::Message::fromBytes(message));
    queue_.ApplyArmingRule();
  }

  // Until the peer has closed every connection and the link has seen the close.
  bool waitForQuiet() {
    return waitUntil(
        [&] {
          return queue_.empty() && peer_.openConnections() == 0 && !link_->HasOpenConnection();
        },
        5000);
  }

  int countLines(const std::string& prefix) const {
    const auto lines = log_.lines();
    return static_cast<int>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
  }

  bool hasLine(const std::string& line) const {
    const auto lines = log_.lines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  ManualClock clock_{QDateTime(QDate(2024, 6, 30), QTime(9, 30, 0))};
  ScopedClock scopedClock_{clock_};
  TestDatabase db_;
  database::ServerDatabase database_;
  RecordingLog log_;
  SendQueue queue_;
  SharedSettings settings_;
  ServerConfig config_;
  UpstreamPeer peer_;
  std::unique_ptr<TestLink> link_;
  std::vector<QByteArray> sentCountTexts_, waitCountTexts_, detailTexts_, statusTexts_;
};

TEST_F(SendLinkTest, SendsQueuedMessagesOnePerConnectionInOrder) {
  for (int seqNo = 1; seqNo <= 3; ++seqNo) insertRow("GICHE", seqNo, kToday);
  insertRow("GICHE", 1, kYesterday);
  // The peer holds each connection open a while, so a producer can append meanwhile.
  UpstreamPeer::AckBehaviour behaviour;
  behaviour.delayMs = 40;
  peer_.setAckBehaviour(behaviour);

  const std::vector<std::string> messages = {makeMessage("0100100", 1, kToday),
                                             makeMessage("0101100", 2, kToday),
                                             makeMessage("0100100", 3, kToday)};
  send(messages[0]);
  send(messages[1]);
  EXPECT_TRUE(link_->SendTimerActive());
  ASSERT_TRUE(waitUntil([&] { return peer_.received().size() == 1; }));
  // A connection is open: the arming rule leaves the timer alone.
  send(messages[2]);
  EXPECT_TRUE(link_->HasOpenConnection());
  EXPECT_FALSE(link_->SendTimerActive());

  ASSERT_TRUE(waitUntil([&] { return peer_.received().size() == 3; }));
  ASSERT_TRUE(waitForQuiet());
  EXPECT_EQ(peer_.receivedBytes(), messages);
  ASSERT_EQ(peer_.connections().size(), 3u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(peer_.received()[i].connection, i);
    EXPECT_EQ(peer_.connections()[i].bytesReceived, 300);
    if (i > 0) {
      // The next message waits for the close and then one full interval.
      const qint64 gapNs = peer_.received()[i].receivedNs - peer_.connections()[i - 1].closedNs;
      EXPECT_GE(gapNs, kIntervalMs * 1'000'000LL);
    }
    EXPECT_EQ(srFlag("GICHE", i + 1, kToday), "2");
  }
  EXPECT_EQ(srFlag("GICHE", 1, kYesterday), "1");

  EXPECT_EQ(link_->SentCount(), 3);
  EXPECT_FALSE(link_->SendTimerActive());
  EXPECT_EQ(countLines("Client Socket ErrCode"), 0);
  EXPECT_TRUE(hasLine("당행이체전문 : "_cp949 + messages[0].substr(0, 120)));
  EXPECT_TRUE(hasLine("타행이체전문 : "_cp949 + messages[1].substr(0, 120)));
  EXPECT_TRUE(hasLine("NORVA -> ACK message Received : 0101100 : 000002:20240630"));
  EXPECT_TRUE(hasLine("ACK 메세지 처리 성공 : "_cp949 + "0101100 : 000002"));
  EXPECT_EQ(sentCountTexts_, (std::vector<QByteArray>{"1", "2", "3"}));
  ASSERT_FALSE(waitCountTexts_.empty());
  EXPECT_EQ(waitCountTexts_.back(), "0");
  ASSERT_FALSE(detailTexts_.empty());
  EXPECT_EQ(detailTexts_.back().toStdString(), "2024-06-30 09:30:00 " + "당행이체전문"_cp949);
  ASSERT_FALSE(statusTexts_.empty());
  EXPECT_EQ(statusTexts_.back().toStdString(), "정상송신"_cp949);
}

// Notices arriving one by one every half interval each owe a reply and arm the link again: a
// countdown under way is never put off, so messages leave about one an interval meanwhile, and a
// client's transfer asked for among them leaves within two intervals.
TEST_F(SendLinkTest, SteadyArmingNeverPutsOffADueSend) {
  constexpr int kInterval = 200;
  constexpr int kArmings = 20;  // ten intervals
  settings_.gbSEND_SOCK_TIME = kInterval;
  const std::string transfer = makeMessage("0100100", 1, kToday);
  int armings = 0;
  qint64 askedNs = -1;
  QTimer notices;
  notices.setTimerType(Qt::PreciseTimer);
  QObject::connect(&notices, &QTimer::timeout, [&] {
    owe(makeMessage("0210300", ++armings, kToday));
    if (armings == 4) {
      send(transfer);
      askedNs = peer_.elapsedNs();
    }
    if (armings == kArmings) notices.stop();
  });
  notices.start(kInterval / 2);
  ASSERT_TRUE(waitUntil([&] { return !notices.isActive(); }, 3 * kArmings * kInterval));

  // One connection an interval, ten intervals, less the first one's wait.
  EXPECT_GE(peer_.received().size(), 6u);
  const auto sent = std::find_if(peer_.received().begin(), peer_.received().end(),
                                 [&](const auto& message) { return message.bytes == transfer; });
  ASSERT_NE(sent, peer_.received().end());
  EXPECT_LT(sent->receivedNs - askedNs, 2LL * kInterval * 1'000'000);
}

TEST_F(SendLinkTest, AssemblesTheAcknowledgementHoweverItArrives) {
  struct Case {
    const char* label;
    std::vector<int> pieces;
    bool blanksAsNuls;
    int delayMs;
  };
  const Case cases[] = {
      {"whole", {}, false, 0},
      {"10 + 12 bytes", {10, 12}, false, 0},
      {"21 + 1 bytes", {21, 1}, false, 0},
      {"NUL spare byte", {}, true, 0},
      {"late", {}, false, 60},
  };
  int seqNo = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ++seqNo;
    insertRow("GICHE", seqNo, kToday);
    UpstreamPeer::AckBehaviour behaviour;
    behaviour.pieces = c.pieces;
    behaviour.pieceGapMs = 60;
    behaviour.blanksAsNuls = c.blanksAsNuls;
    behaviour.delayMs = c.delayMs;
    peer_.setAckBehaviour(behaviour);
    log_.clear();

    send(makeMessage("0100100", seqNo, kToday));
    if (!c.pieces.empty()) {
      // The first piece alone is held, not processed.
      ASSERT_TRUE(waitUntil([&] { return link_->AckBuf().AckPos() == c.pieces[0] + 1; }));
      EXPECT_EQ(countLines("NORVA -> ACK"), 0);
      EXPECT_EQ(srFlag("GICHE", seqNo, kToday), "1");
    }
    ASSERT_TRUE(waitForQuiet());
    char seqText[7];
    std::snprintf(seqText, sizeof seqText, "%06d", seqNo);
    EXPECT_EQ(countLines("NORVA -> ACK"), 1);
    EXPECT_TRUE(
        hasLine("NORVA -> ACK message Received : 0100100 : " + std::string(seqText) + ":20240630"));
    EXPECT_EQ(countLines("ACK 메세지 처리 성공 : "_cp949), 1);
    EXPECT_EQ(srFlag("GICHE", seqNo, kToday), "2");
    EXPECT_TRUE(link_->AckBuf().empty());
  }
}

TEST_F(SendLinkTest, AcknowledgementCutShortDoesNotMixWithTheNext) {
  insertRow("GICHE", 1, kToday);
  insertRow("GICHE", 2, kToday);
  UpstreamPeer::AckBehaviour cut;
  cut.rewrite = [](std::string ack) { return ack.substr(0, 10); };
  peer_.setAckBehaviour(cut);
  send(makeMessage("0100100", 1, kToday));
  ASSERT_TRUE(waitForQuiet());
  EXPECT_EQ(link_->AckBuf().AckPos(), 11);

  peer_.setAckBehaviour({});
  send(makeMessage("0100100", 2, kToday));
  ASSERT_TRUE(waitForQuiet());
  ASSERT_TRUE(waitUntil([&] { return srFlag("GICHE", 2, kToday) == "2"; }));
  EXPECT_EQ(srFlag("GICHE", 1, kToday), "1");
  EXPECT_EQ(countLines("NORVA -> ACK"), 1);
  EXPECT_TRUE(link_->AckBuf().empty());
}

// A network that takes the message and never acknowledges does not hold the queue: after the
// time limit the link closes that connection, logs it and sends the next message; the rows keep
// their state for the operator.
TEST_F(SendLinkTest, ASilentNetworkDoesNotStopLaterMessages) {
  LinkLimits limits;
  limits.ackWaitMs = 300;
  link_->SetLimits(limits);
  peers::UpstreamPeer::AckBehaviour silent;
  silent.delayMs = 60000;
  peer_.setAckBehaviour(silent);
  insertRow("GICHE", 1, kToday);
  insertRow("GICHE", 2, kToday);
  send(makeMessage("0100100", 1, kToday));
  send(makeMessage("0100100", 2, kToday));

  ASSERT_TRUE(waitUntil([&] { return peer_.received().size() == 2; }));
  ASSERT_TRUE(waitUntil([&] { return countLines("ACK not received within 300 ms") == 2; }));
  EXPECT_TRUE(hasLine("ACK not received within 300 ms, connection closed : 0100100 : 000001"));
  EXPECT_TRUE(hasLine("ACK not received within 300 ms, connection closed : 0100100 : 000002"));
  EXPECT_EQ(srFlag("GICHE", 1, kToday), "1");
  EXPECT_EQ(srFlag("GICHE", 2, kToday), "1");
  EXPECT_TRUE(queue_.empty());
  EXPECT_EQ(peer_.connections().size(), 2u);
}

// A network that acknowledges and then keeps the connection open (or a half-open one: a node
// gone after its acknowledgement) does not hold the queue: the link waits ACK_CLOSE_TIME for the
// close, not the acknowledgement's own limit, then closes the connection itself with one line,
// and the next message goes.
TEST_F(SendLinkTest, AConnectionHeldOpenAfterItsAcknowledgementDoesNotStopTheNext) {
  LinkLimits limits;
  limits.ackWaitMs = 60000;
  limits.ackCloseMs = 200;
  link_->SetLimits(limits);
  UpstreamPeer::AckBehaviour holding;
  holding.closeAfterAck = false;
  peer_.setAckBehaviour(holding);
  std::vector<qint64> ackedNs;
  QObject::connect(&peer_, &UpstreamPeer::acknowledged,
                   [&](const QByteArray&) { ackedNs.push_back(peer_.elapsedNs()); });
  insertRow("GICHE", 1, kToday);
  insertRow("GICHE", 2, kToday);
  send(makeMessage("0100100", 1, kToday));
  send(makeMessage("0100100", 2, kToday));

  ASSERT_TRUE(waitUntil([&] { return peer_.received().size() == 2; }));
  ASSERT_TRUE(waitUntil([&] { return !link_->HasOpenConnection() && queue_.empty(); }));
  ASSERT_EQ(peer_.connections().size(), 2u);
  ASSERT_EQ(ackedNs.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(waitUntil([&] { return peer_.connections()[i].closedNs >= 0; }));
    // The network had its time to close, and then the link closed.
    EXPECT_GE(peer_.connections()[i].closedNs - ackedNs[i], limits.ackCloseMs * 1'000'000LL);
    EXPECT_EQ(srFlag("GICHE", i + 1, kToday), "2");
  }
  EXPECT_EQ(countLines("Connection not closed by the network"), 2);
  EXPECT_TRUE(hasLine(
      "Connection not closed by the network within 200 ms of the ACK, closed : 0100100 : 000001"));
  EXPECT_EQ(countLines("ACK not received"), 0);
  EXPECT_EQ(countLines("Client Socket ErrCode"), 0);
  EXPECT_EQ(link_->SentCount(), 2);
}

TEST_F(SendLinkTest, RetriesEveryIntervalWhileTheNetworkRefuses) {
  insertRow("GICHE", 1, kToday);
  peer_.StopListening();
  QElapsedTimer elapsed;
  elapsed.start();
  send(makeMessage("0100100", 1, kToday));

  // The system's error number and text, not Qt's enum value (0 for a refused connection).
  const std::string refused =
      "Client Socket ErrCode = " + std::to_string(ECONNREFUSED) + " " + std::strerror(ECONNREFUSED);
  ASSERT_TRUE(waitUntil([&] { return countLines(refused) == 1; }));
  // Some ten attempts fail meanwhile: the first is logged at once, the rest only counted.
  waitUntil([&] { return elapsed.elapsed() >= 10 * kIntervalMs; });
  EXPECT_EQ(countLines(refused), 1);
  // Once the minute is over, the next failure writes the count.
  clock_.advanceSeconds(60);
  const std::string counted = refused + " (";
  ASSERT_TRUE(waitUntil([&] { return countLines(counted) == 1; }));
  const auto lines = log_.lines();
  const auto line = std::find_if(lines.begin(), lines.end(),
                                 [&](const std::string& l) { return l.starts_with(counted); });
  ASSERT_NE(line, lines.end());
  const long held = std::stol(line->substr(counted.size()));
  EXPECT_EQ(line->substr(line->find(' ', counted.size())), " more since the last line)");
  EXPECT_GE(held, 2);
  // Each attempt waits a full interval after the previous one failed.
  EXPECT_LE(held + 1, elapsed.elapsed() / kIntervalMs + 1);
  EXPECT_EQ(queue_.size(), 1u);
  EXPECT_EQ(srFlag("GICHE", 1, kToday), "1");

  ASSERT_TRUE(peer_.Listen(peer_.port()));
  ASSERT_TRUE(waitUntil([&] { return srFlag("GICHE", 1, kToday) == "2"; }));
  EXPECT_EQ(peer_.received().size(), 1u);
  EXPECT_EQ(link_->SentCount(), 1);
}

TEST_F(SendLinkTest, AddressThatCannotBeOpenedIsNotRetried) {
  config_.ServerIP = "";
  send(makeMessage("0100100", 1, kToday));
  ASSERT_TRUE(waitUntil([&] { return hasLine("Socket Open Error Occured"); }));
  EXPECT_FALSE(link_->SendTimerActive());
  EXPECT_FALSE(link_->HasOpenConnection());
  EXPECT_EQ(queue_.size(), 1u);

  // The next arming tries again.
  config_.ServerIP = "127.0.0.1";
  queue_.ApplyArmingRule();
  ASSERT_TRUE(waitUntil([&] { return peer_.received().size() == 1; }));
  EXPECT_EQ(countLines("Socket Open Error Occured"), 1);
}

TEST_F(SendLinkTest, FailedWriteDropsTheMessageAndMarksTodaysRow) {
  // The network closes a connection that brings no whole message.
  UpstreamPeer::AckBehaviour behaviour;
  behaviour.idleTimeoutMs = 150;
  peer_.setAckBehaviour(behaviour);
  struct Case {
    const char* label;
    qint64 taken;
  };
  const Case cases[] = {{"send fails", -1}, {"nothing taken", 0}, {"short write", 150}};
  int seqNo = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const int failing = ++seqNo;
    const int next = ++seqNo;
    // The failure is marked with today's date, not the message's.
    insertRow("GICHE", failing, kToday);
    insertRow("GICHE", failing, kYesterday);
    insertRow("GICHE", next, kToday);
    link_->writeFailures[std::string(5, '0') + std::to_string(failing)] = c.taken;
    const std::size_t receivedBefore = peer_.received().size();
    const int sentBefore = link_->SentCount();
    const auto waitCountsBefore = waitCountTexts_.size();

    send(makeMessage("0100100", failing, kYesterday));
    send(makeMessage("0100100", next, kToday));
    ASSERT_TRUE(waitUntil([&] { return srFlag("GICHE", next, kToday) == "2"; }));
    ASSERT_TRUE(waitForQuiet());

    EXPECT_EQ(srFlag("GICHE", failing, kToday), "3");
    EXPECT_EQ(srFlag("GICHE", failing, kYesterday), "1");
    EXPECT_TRUE(hasLine("당행이체전문 : 00000"_cp949 + std::to_string(failing) +
                        "---> ClientSocket Write Fail !!!"));
    // Never sent again: the peer saw only the next message.
    ASSERT_EQ(peer_.received().size(), receivedBefore + 1);
    EXPECT_EQ(peer_.received().back().bytes, makeMessage("0100100", next, kToday));
    EXPECT_EQ(link_->SentCount(), sentBefore + 1);
    EXPECT_EQ(waitCountTexts_.size(), waitCountsBefore + 1);  // only the good write shows
  }
}

// A reply or re-request owed to a received message stays owed until the network acknowledges
// it: while the network closes without acknowledging, it goes again after pauses that double,
// and the lane goes on meanwhile. Only one of a day gone by is given up, logged whole.
TEST_F(SendLinkTest, AnOwedMessageGoesAgainUntilAcknowledgedUnlessItsDayIsGone) {
  struct Case {
    const char* label;
    const char* date;
    int unacknowledged;  // sends the network closes without acknowledging
    std::size_t sends;
    bool givenUp;
  };
  const Case cases[] = {
      {"acknowledged", kToday, 0, 1, false},
      {"closed unacknowledged five times", kToday, 5, 6, false},
      {"of a day gone by", kYesterday, 1, 1, true},
  };
  int seqNo = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string reply = makeMessage("0210300", ++seqNo, c.date);
    const std::string other = makeMessage("0210300", 100 + seqNo, kToday);
    int closes = c.unacknowledged;
    UpstreamPeer::AckBehaviour behaviour;
    behaviour.rewrite = [&](std::string ack) {
      if (ack.substr(15, 6) != reply.substr(65, 6) || closes == 0) return ack;
      --closes;
      return std::string();
    };
    peer_.setAckBehaviour(behaviour);
    const std::size_t receivedBefore = peer_.received().size();
    log_.clear();

    owe(reply);
    owe(other);
    // Both settled: the ledger forgets them.
    ASSERT_TRUE(waitUntil([&] { return queue_.owed().size() == 0; }, 10000));
    ASSERT_TRUE(waitForQuiet());

    std::vector<qint64> sentAt;
    std::size_t otherAt = 0;
    for (std::size_t i = receivedBefore; i < peer_.received().size(); ++i) {
      const auto& received = peer_.received()[i];
      if (received.bytes == reply) sentAt.push_back(received.receivedNs);
      if (received.bytes == other) otherAt = sentAt.size();
    }
    EXPECT_EQ(sentAt.size(), c.sends);
    // Its lane went on: the other one left right after the first send.
    EXPECT_EQ(otherAt, 1u);
    for (std::size_t i = 1; i < sentAt.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_GE(sentAt[i] - sentAt[i - 1], (qint64{kIntervalMs} << i) * 1'000'000);
    }
    EXPECT_EQ(
        countLines("Owed message not acknowledged, sent again later : " + reply.substr(0, 120)),
        c.givenUp ? 0 : c.unacknowledged);
    EXPECT_EQ(hasLine("Owed message of an earlier day not acknowledged, given up : " + reply),
              c.givenUp);
  }
}

TEST_F(SendLinkTest, EveryRequestCodeUpdatesItsOwnTable) {
  struct Case {
    const char* code;
    const char* table;
    const char* afterAck;
    const char* afterWriteFailure;
  };
  const Case cases[] = {
      {"0100100", "giche", "2", "3"},          {"0101100", "giche", "2", "3"},
      {"0102100", "cmsjiche102", "2", "3"},    {"0103100", "cmsjiche103", "2", "3"},
      {"0300400", "vas_trsum", "2", "3"},      {"0600100", "icheresult", "2", "3"},
      {"0601100", "icheresult_102", "2", "3"}, {"0602100", "icheresult_103", "2", "3"},
      {"0600300", "amt_search", "2", "3"},     {"0600600", "ta_name_search", "2", "3"},
      {"0700100", "trsum", "2", "3"},          {"0400640", "ta_iche_order", "2", "3"},
      {"0200640", "deposit_order", "2", "3"},  {"0200970", "v_deposit_order", "2", "3"},
      {"0200650", "draft_order", "2", "3"},    {"0900900", "sms_trans", "2", "1"},
      {"9000990", "tcount_search", "2", "1"},
  };
  UpstreamPeer::AckBehaviour behaviour;
  behaviour.idleTimeoutMs = 150;
  peer_.setAckBehaviour(behaviour);
  // Sequence numbers 1..n are acknowledged, n+1..2n fail to be written.
  const int n = static_cast<int>(std::size(cases));
  for (int i = 0; i < n; ++i) {
    insertRow(cases[i].table, i + 1, kToday);
    insertRow(cases[i].table, n + i + 1, kToday);
    char failing[7];
    std::snprintf(failing, sizeof failing, "%06d", n + i + 1);
    link_->writeFailures[failing] = -1;
  }
  for (int i = 0; i < n; ++i) send(makeMessage(cases[i].code, i + 1, kToday));
  for (int i = 0; i < n; ++i) send(makeMessage(cases[i].code, n + i + 1, kToday));
  ASSERT_TRUE(waitUntil([&] { return queue_.empty(); }, 10000));
  ASSERT_TRUE(waitForQuiet());

  for (int i = 0; i < n; ++i) {
    SCOPED_TRACE(cases[i].code);
    EXPECT_EQ(srFlag(cases[i].table, i + 1, kToday), cases[i].afterAck);
    EXPECT_EQ(srFlag(cases[i].table, n + i + 1, kToday), cases[i].afterWriteFailure);
  }
  EXPECT_EQ(countLines("ACK 메세지 처리 성공"_cp949), n);
  EXPECT_EQ(countLines("ACK메세지 처리 실패"_cp949), 0);
  EXPECT_EQ(countLines("송신오류건"_cp949), 0);
}

TEST_F(SendLinkTest, ControlAndUnknownCodesWriteNothing) {
  insertRow("GICHE", 1, kToday);
  struct Case {
    const char* label;
    std::string message;
    std::function<std::string(std::string)> rewrite;
    std::vector<std::string> linesAfterReceipt;
  };
  std::vector<Case> cases;
  cases.push_back({"business-open reply", makeMessage("0810100", 1, kToday), nullptr, {}});
  cases.push_back(
      {"unknown code",
       makeMessage("1234567", 1, kToday),
       nullptr,
       {"클라이언트 소켓 Read 내 전문구분코드 오류 "_cp949 + "123456720240630000001 "}});
  // Not a number: counts as 0, which is no code. NULs are shown as blanks.
  std::string notANumber = makeMessage("0100100", 1, kToday);
  notANumber.replace(58, 7,
                     std::string("01\0"
                                 "0100",
                                 7));
  cases.push_back(
      {"code not a number",
       notANumber,
       nullptr,
       {"클라이언트 소켓 Read 내 전문구분코드 오류 "_cp949 + "01 010020240630000001 "}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    UpstreamPeer::AckBehaviour behaviour;
    behaviour.rewrite = c.rewrite;
    peer_.setAckBehaviour(behaviour);
    log_.clear();
    send(c.message);
    ASSERT_TRUE(waitForQuiet());
    ASSERT_TRUE(waitUntil([&] { return countLines("NORVA -> ACK") == 1; }));
    auto lines = log_.lines();
    const auto received = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
      return l.rfind("NORVA -> ACK", 0) == 0;
    });
    EXPECT_EQ(std::vector<std::string>(received + 1, lines.end()), c.linesAfterReceipt);
    EXPECT_EQ(srFlag("GICHE", 1, kToday), "1");
    EXPECT_TRUE(link_->AckBuf().empty());
  }
}

// The message's own values come back in its acknowledgement (a reply echoes the network's
// number): they cannot change the statement.
TEST_F(SendLinkTest, AcknowledgementValuesCannotChangeTheStatement) {
  insertRow("GICHE", 1, kToday);
  insertRow("GICHE", 2, kToday);
  struct Case {
    const char* label;
    int offset;
    std::string value;
    std::string expectedLine;
  };
  const Case cases[] = {
      {"number with SQL", 65, "1 OR 1", "ACK SeqNo not digits, no update : 0100100 : 1 OR 1"},
      {"number with quote", 65, "00001'", "ACK SeqNo not digits, no update : 0100100 : 00001'"},
      {"negative number", 65, "-00001", "ACK SeqNo not digits, no update : 0100100 : -00001"},
      // A quoted value is escaped: the statement runs and matches no row.
      {"date with quote", 71, "' OR '1'", "ACK 메세지 처리 성공 : "_cp949 + "0100100 : 000001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    log_.clear();
    std::string message = makeMessage("0100100", 1, kToday);
    message.replace(c.offset, c.value.size(), c.value);
    send(message);
    ASSERT_TRUE(waitForQuiet());
    ASSERT_TRUE(waitUntil([&] { return countLines("NORVA -> ACK") == 1; }));
    EXPECT_TRUE(hasLine(c.expectedLine));
    EXPECT_EQ(countLines("ACK메세지 처리 실패"_cp949), 0);
    EXPECT_EQ(srFlag("GICHE", 1, kToday), "1");
    EXPECT_EQ(srFlag("GICHE", 2, kToday), "1");
  }
}

// An acknowledgement that names another message than the one written on its connection (its
// code, number or date) marks no row and settles nothing.
TEST_F(SendLinkTest, AnAcknowledgementCountsOnlyForTheMessageSentOnItsConnection) {
  insertRow("GICHE", 1, kToday);
  insertRow("GICHE", 1, kYesterday);
  insertRow("GICHE", 77, kToday);
  insertRow("CMSJICHE102", 1, kToday);
  struct Case {
    const char* label;
    std::string sent;
    bool owed;
    int offset;  // in the acknowledgement
    std::string value;
  };
  const Case cases[] = {
      {"another number", makeMessage("0100100", 1, kToday), false, 15, "000077"},
      {"another code", makeMessage("0100100", 1, kToday), false, 0, "0102100"},
      {"another date", makeMessage("0100100", 1, kToday), false, 7, kYesterday},
      {"a transfer for a reply", makeMessage("0210300", 5, kToday), true, 0, "0100100000077"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    UpstreamPeer::AckBehaviour behaviour;
    behaviour.rewrite = [&c](std::string ack) {
      return ack.replace(c.offset, c.value.size(), c.value);
    };
    peer_.setAckBehaviour(behaviour);
    log_.clear();
    std::string ack = peers::BuildAcknowledgement(c.sent);
    ack.replace(c.offset, c.value.size(), c.value);
    if (c.owed) {
      owe(c.sent);
    } else {
      send(c.sent);
    }
    ASSERT_TRUE(waitUntil([&] { return countLines("NORVA -> ACK") == 1; }));
    ASSERT_TRUE(waitUntil([&] { return !link_->HasOpenConnection(); }));
    EXPECT_TRUE(hasLine("ACK names another message than the one sent, nothing updated : " + ack +
                        " : sent " + c.sent.substr(58, 7) + " : " + c.sent.substr(65, 6) + ":" +
                        kToday));
    EXPECT_EQ(countLines("ACK 메세지 처리 성공"_cp949), 0);
    EXPECT_EQ(queue_.owed().size(), c.owed ? 1u : 0u);  // not settled
    EXPECT_EQ(srFlag("GICHE", 1, kToday), "1");
    EXPECT_EQ(srFlag("GICHE", 1, kYesterday), "1");
    EXPECT_EQ(srFlag("GICHE", 77, kToday), "1");
    EXPECT_EQ(srFlag("CMSJICHE102", 1, kToday), "1");
  }
}

// Another session holds the rows (past the lock wait, here at once) while the network
// acknowledges their messages: each update is kept, in the acknowledgement journal too, and the
// row counts as acknowledged; a restart takes them from the journal; once the rows are free every
// one is '2' within seconds, except one whose answer was stored meanwhile, which stays '4'.
TEST_F(SendLinkTest, AnUpdateTheDatabaseCannotTakeNowIsWrittenOnceItCan) {
  struct Case {
    const char* code;
    const char* table;
    bool owed;      // a re-request, in the owed lane
    bool answered;  // its answer is stored while the row is held
  };
  const Case cases[] = {
      {"0100100", "giche", false, false},       {"0101100", "giche", false, true},
      {"0600300", "amt_search", false, false},  {"0900900", "sms_trans", false, false},
      {"0200640", "deposit_order", true, false}, {"0300400", "vas_trsum", false, false},
  };
  const int n = static_cast<int>(std::size(cases));
  QTemporaryDir journal;
  for (const bool restart : {false, true}) {
    SCOPED_TRACE(restart ? "restarted while held" : "one run");
    log_.clear();
    ASSERT_EQ(link_->OpenAckJournal(journal.path().toStdString(), false), 0u);
    const int first = restart ? n + 1 : 1;
    db::Connection holder(db_.settings());
    holder.connect();
    for (int i = 0; i < n; ++i) insertRow(cases[i].table, first + i, kToday);
    holder.exec("START TRANSACTION");
    for (int i = 0; i < n; ++i) {
      holder.exec(std::string("SELECT * FROM ") + cases[i].table + " WHERE SeqNo = " +
                  std::to_string(first + i) + " FOR UPDATE");
    }
    // The lock wait runs out at once.
    database_.Mydb1().exec("SET SESSION innodb_lock_wait_timeout = 0");
    for (int i = 0; i < n; ++i) {
      const std::string message = makeMessage(cases[i].code, first + i, kToday);
      cases[i].owed ? owe(message) : send(message);
    }
    ASSERT_TRUE(waitUntil([&] { return countLines("ACK update kept") == n; }, 10000));
    ASSERT_TRUE(waitForQuiet());
    EXPECT_EQ(link_->waitingAckUpdates(), static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      SCOPED_TRACE(cases[i].code);
      EXPECT_EQ(srFlag(cases[i].table, first + i, kToday), "1");
      EXPECT_TRUE(queue_.acknowledged().Contains(cases[i].table, std::to_string(first + i), kToday));
    }
    EXPECT_EQ(queue_.owed().size(), 0u);  // the re-request is settled all the same
    if (restart) {
      // As a kill would leave it: the file holds what waits.
      link_.reset();
      queue_.acknowledged() = AcknowledgedRows();
      link_ = std::make_unique<TestLink>(database_, log_, queue_, settings_, config_);
      EXPECT_EQ(link_->OpenAckJournal(journal.path().toStdString(), false),
                static_cast<std::size_t>(n));
    }
    for (int i = 0; i < n; ++i) {
      if (cases[i].answered) {
        holder.exec(std::string("UPDATE ") + cases[i].table + " SET SR_Flag = '4' WHERE SeqNo = " +
                    std::to_string(first + i));
      }
    }
    holder.exec("COMMIT");
    ASSERT_TRUE(waitUntil([&] { return link_->waitingAckUpdates() == 0; }, 10000));
    for (int i = 0; i < n; ++i) {
      SCOPED_TRACE(cases[i].code);
      EXPECT_EQ(srFlag(cases[i].table, first + i, kToday), cases[i].answered ? "4" : "2");
    }
    EXPECT_TRUE(queue_.acknowledged().empty());
    EXPECT_EQ(countLines("ACK 메세지 처리 성공"_cp949), n);
    link_->Close();
    link_ = std::make_unique<TestLink>(database_, log_, queue_, settings_, config_);
  }
}

TEST_F(SendLinkTest, DatabaseErrorsAreLoggedAndTheLinkCarriesOn) {
  UpstreamPeer::AckBehaviour behaviour;
  behaviour.idleTimeoutMs = 150;
  peer_.setAckBehaviour(behaviour);
  db_.connection().exec("DROP TABLE cmsjiche102");
  insertRow("GICHE", 3, kToday);
  link_->writeFailures["000002"] = -1;

  send(makeMessage("0102100", 1, kToday));  // acknowledged, its table is gone
  send(makeMessage("0102100", 2, kToday));  // write fails, its table is gone
  send(makeMessage("0100100", 3, kToday));
  ASSERT_TRUE(waitUntil([&] { return srFlag("GICHE", 3, kToday) == "2"; }));

  const std::string gone = " : 1146 Table '" + db_.name() + ".cmsjiche102' doesn't exist";
  EXPECT_TRUE(hasLine("ACK메세지 처리 실패 : "_cp949 + "0102100 : 000001" + gone));
  EXPECT_TRUE(hasLine("송신오류건 Update 실패 : "_cp949 + "0102100 : 000002" + gone));
  EXPECT_TRUE(
      hasLine("UPDATE CMSJICHE102 SET SR_Flag = '3' WHERE SeqNo = 000002 and SendDate = "
              "'20240630'"));
}

}  // namespace
}  // namespace kovo::links
