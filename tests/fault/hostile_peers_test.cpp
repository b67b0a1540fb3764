// Every port of a running server against a hostile peer: random bytes, a cut-off message, NULs
// and lone cp949 lead bytes at field ends, SQL text in the fields, a 1 MB frame, a peer that
// sends a byte a second, a storm of connections. That one connection is answered or closed
// (with a log line when the server closes it), a good peer alongside is served meanwhile, and
// nothing of the bad input changes the database beyond storing it as text.

#include <gtest/gtest.h>

#include <QStringList>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/text.h"
#include "server/app/headless_screen.h"
#include "server/app/server_core.h"
#include "server/app/server_object_work.h"
#include "server/logging/server_log.h"
#include "server/object/client/service_token.h"
#include "server/object/object_service.h"
#include "tests/db/road_fixture.h"
#include "tests/peers/client_peer.h"
#include "tests/peers/upstream_delivery.h"
#include "tests/support/idle_connections.h"
#include "tests/support/wait_for.h"

namespace kovo::app {
namespace {

constexpr char kStx = '\x02';
constexpr char kEtx = '\x03';
constexpr const char* kSql = "x'); DROP TABLE giche; -- \\' \" `";

enum class Port { kReceive, kClient, kObject };
enum class Bad { kRandom, kTruncated, kNulsAndLeadBytes, kSqlText, kOneMegabyte, kByteASecond };

std::string RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(generator() & 0xff);
  return bytes;
}

// A transfer answer for row `seqNo` whose text fields end in `tail` (cut to each field's room).
std::string AnswerWithTails(int seqNo, const std::string& tail) {
  protocol::Message message =
      protocol::Message::fromReceived(
          TransferAnswer(std::to_string(seqNo), "0000", "0000000001000", "  0000000"))
          .value();
  for (const auto& [offset, width] : {std::pair{120, 15}, {180, 15}, {204, 40}, {244, 56}}) {
    const std::string field = message.read(offset, width);
    const std::size_t keep = width > static_cast<int>(tail.size()) ? width - tail.size() : 0;
    message.writeText(offset, width, (field.substr(0, keep) + tail).substr(0, width));
  }
  message.writeText(89, 31, tail);
  return message.bytes();
}

// What the hostile peer sends to `port` for `bad`.
std::string HostileBytes(Port port, Bad bad) {
  const std::string nuls = std::string("AB\0\0", 4) + "\xb0";
  switch (bad) {
    case Bad::kRandom:
      return RandomBytes(4096, 7);
    case Bad::kTruncated:
      if (port == Port::kReceive) return AnswerWithTails(90, "").substr(0, 150);
      if (port == Port::kClient) return std::string(1, kStx) + "CUSER90   ";
      return R"({"jsonrpc":"2.0","id":1,"method":"cms_ti)";
    case Bad::kNulsAndLeadBytes:
      if (port == Port::kReceive) return AnswerWithTails(91, nuls);
      if (port == Port::kClient) return kStx + ("C" + nuls + "     SR1") + kEtx;
      return "{\"jsonrpc\":\"2.0\",\"id\":\"" + nuls + "\",\"method\":\"cms_time\xb0\"}\n";
    case Bad::kSqlText:
      if (port == Port::kReceive) return AnswerWithTails(92, kSql);
      if (port == Port::kClient)
        return kStx + ("C" + std::string(kSql).substr(0, 10) + "SR1") + kEtx;
      return std::string(R"({"jsonrpc":"2.0","id":3,"method":"Max_seqno","params":[")") +
             R"(1; DROP TABLE giche; --"]})" + "\n";
    case Bad::kOneMegabyte: {
      std::string frame(1 << 20, 'A');
      if (port == Port::kClient) frame.front() = kStx;
      if (port == Port::kObject) frame.back() = '\n';
      return frame;
    }
    case Bad::kByteASecond:
      return port == Port::kClient ? std::string(1, kStx) + "CUS" : "{\"j";
  }
  return {};
}

// What the server does with the hostile connection.
enum class Outcome {
  kAnswered,  // answers and keeps it
  kClosed,    // closes it
  kKept,      // answers nothing (bytes it ignores, or waits for the rest) and keeps it
};

struct Case {
  Port port;
  Bad bad;
  Outcome outcome;
  const char* logLine;  // the start of the line logged for it, "" when none
};

const Case kCases[] = {
    {Port::kReceive, Bad::kRandom, Outcome::kAnswered, "Client Read Error Packet : "},
    {Port::kReceive, Bad::kTruncated, Outcome::kKept,
     "Incomplete message discarded at close : 150"},
    {Port::kReceive, Bad::kNulsAndLeadBytes, Outcome::kAnswered, ""},
    {Port::kReceive, Bad::kSqlText, Outcome::kAnswered, ""},
    {Port::kReceive, Bad::kOneMegabyte, Outcome::kAnswered, "Client Read Error Packet : AAAAAAAA"},
    {Port::kReceive, Bad::kByteASecond, Outcome::kKept,
     "Incomplete message discarded at close : 3"},
    {Port::kClient, Bad::kRandom, Outcome::kKept, "오류패킷 수신 => 수신내역 : "},
    {Port::kClient, Bad::kTruncated, Outcome::kKept, ""},
    {Port::kClient, Bad::kNulsAndLeadBytes, Outcome::kAnswered, "사용자 접속 : AB"},
    {Port::kClient, Bad::kSqlText, Outcome::kAnswered, "사용자 접속 : x'); DROP"},
    {Port::kClient, Bad::kOneMegabyte, Outcome::kClosed,
     "오류패킷 수신 => 길이 초과로 연결 종료 : "},
    {Port::kClient, Bad::kByteASecond, Outcome::kKept, ""},
    {Port::kObject, Bad::kRandom, Outcome::kAnswered, ""},
    {Port::kObject, Bad::kTruncated, Outcome::kKept, ""},
    {Port::kObject, Bad::kNulsAndLeadBytes, Outcome::kAnswered, ""},
    {Port::kObject, Bad::kSqlText, Outcome::kAnswered, ""},
    {Port::kObject, Bad::kOneMegabyte, Outcome::kAnswered, ""},
    {Port::kObject, Bad::kByteASecond, Outcome::kKept, ""},
};

class HostilePeersTest : public RoadFixture {
 protected:
  void StartServer() {
    SetUpServer("300");
    Exec("INSERT INTO giche (SendDate, SeqNo, SR_Flag, CFMID) SELECT '" + std::string(kToday) +
         "', seq, '2', 'USER01' FROM seq_1_to_100");
    core_ = std::make_unique<ServerCore>();
    QObject::connect(&core_->log(), &logging::ServerLog::linesAdded,
                     [this](const QStringList& lines) { lines_ += lines; });
    screen_ = std::make_unique<HeadlessScreen>(*core_);
    screen_->Start();
    ASSERT_TRUE(core_->running());
    work_ = std::make_unique<ServerObjectWork>(*core_);
    service_ = std::make_unique<object::ObjectService>(*work_, core_->log());
    ASSERT_TRUE(service_->Start(QHostAddress::LocalHost, 0));
    tables_ = Tables();
  }

  quint16 PortOf(Port port) const {
    if (port == Port::kReceive) return recvPort_;
    if (port == Port::kClient) return clientPort_;
    return service_->port();
  }

  std::vector<std::string> Tables() { return QueryRows(database_.connection(), "SHOW TABLES"); }

  // A good peer of `port` is served: an answer stored, a user logged in, a call answered.
  void ExpectServed(Port port, int round) {
    if (port == Port::kReceive) {
      peers::UpstreamDelivery network;
      network.Deliver(
          "127.0.0.1", recvPort_,
          {{TransferAnswer(std::to_string(round), "0000", "0000000001000", "  0000000")}});
      ASSERT_TRUE(WaitFor([&] { return network.done(); }, kWaitMs));
      EXPECT_EQ(network.replies(), std::vector<std::string>{"1111"});
      EXPECT_TRUE(WaitFor([&] { return RowOf("giche", round, "SR_Flag") == "4"; }, kWaitMs))
          << RowOf("giche", round, "SR_Flag");
    } else if (port == Port::kClient) {
      peers::ClientPeer user;
      user.ConnectTo("127.0.0.1", clientPort_);
      ASSERT_TRUE(WaitFor([&] { return user.connected(); }, kWaitMs));
      const std::string id = "GOOD" + std::to_string(round);
      user.Login(id, '0');
      EXPECT_TRUE(WaitFor(
          [&] {
            for (const auto& person : core_->clientLink().PersonList()) {
              if (person->GetUserID() == id) return true;
            }
            return false;
          },
          kWaitMs));
    } else {
      const QString time =
          WithObjectClient(service_->port(), service_->token(),
                           [](object::ObjectClient& client) { return client.cms_time(); });
      EXPECT_EQ(time.size(), 14) << time.toStdString();
    }
  }

  bool Logged(const std::string& start, qsizetype from) const {
    const QString wanted = QString::fromUtf8(start);
    for (qsizetype i = from; i < lines_.size(); ++i) {
      if (lines_[i].contains(wanted)) return true;
    }
    return false;
  }

  std::unique_ptr<ServerCore> core_;
  std::unique_ptr<HeadlessScreen> screen_;
  std::unique_ptr<ServerObjectWork> work_;
  std::unique_ptr<object::ObjectService> service_;
  std::vector<std::string> tables_;
  QStringList lines_;
};

TEST_F(HostilePeersTest, EachBadPeerIsAnsweredOrClosedWhileAGoodPeerIsServed) {
  ASSERT_NO_FATAL_FAILURE(StartServer());
  int round = 0;
  for (const Case& c : kCases) {
    ++round;
    SCOPED_TRACE("port " + std::to_string(static_cast<int>(c.port)) + ", bad input " +
                 std::to_string(static_cast<int>(c.bad)));
    const qsizetype from = lines_.size();
    QTcpSocket hostile;
    hostile.connectToHost(QHostAddress::LocalHost, PortOf(c.port));
    ASSERT_TRUE(WaitFor([&] { return hostile.state() == QAbstractSocket::ConnectedState; }));
    QByteArray answered;
    QObject::connect(&hostile, &QTcpSocket::readyRead, [&] { answered += hostile.readAll(); });
    if (c.port == Port::kObject) {
      // A client that has given the service's token: what it sends next is read and answered.
      hostile.write(object::AuthenticationRequest(QString::fromStdString(service_->token()), 0));
      ASSERT_TRUE(WaitFor([&] { return answered.endsWith('\n'); }));
      ASSERT_TRUE(answered.contains(R"("result":true)")) << answered.toStdString();
      answered.clear();
    }

    const std::string bytes = HostileBytes(c.port, c.bad);
    if (c.bad == Bad::kByteASecond) {
      // It trickles for three seconds; the good peer is served between its bytes.
      for (char byte : bytes.substr(0, 3)) {
        hostile.write(&byte, 1);
        ExpectServed(c.port, round);
        QTest::qWait(1000);
      }
    } else {
      hostile.write(bytes.data(), static_cast<qint64>(bytes.size()));
      ExpectServed(c.port, round);
    }

    if (c.outcome == Outcome::kClosed) {
      EXPECT_TRUE(WaitFor([&] { return hostile.state() == QAbstractSocket::UnconnectedState; }));
    } else {
      if (c.outcome == Outcome::kAnswered) {
        EXPECT_TRUE(WaitFor([&] { return !answered.isEmpty(); }));
      } else {
        QTest::qWait(200);
        EXPECT_TRUE(answered.isEmpty()) << answered.toStdString();
      }
      EXPECT_EQ(hostile.state(), QAbstractSocket::ConnectedState);
      // It leaves; the server drops what it left unfinished.
      hostile.disconnectFromHost();
    }
    if (*c.logLine != '\0') {
      EXPECT_TRUE(WaitFor([&] { return Logged(c.logLine, from); })) << c.logLine;
    }
    // The good peer is still served after it.
    ExpectServed(c.port, 50 + round);
  }

  // The SQL text is stored as text and nothing else changed: rows 1-6 and 51-56 of the good
  // peer, 91 and 92 of the hostile one, answered; no table gone, no row added.
  EXPECT_EQ(Tables(), tables_);
  EXPECT_EQ(QueryRows(database_.connection(), "SELECT COUNT(*) FROM giche"),
            std::vector<std::string>{"100"});
  EXPECT_EQ(QueryRows(database_.connection(), "SELECT COUNT(*) FROM giche WHERE SR_Flag = '4'"),
            std::vector<std::string>{"14"});
  const protocol::Message sql = *protocol::Message::fromReceived(AnswerWithTails(92, kSql));
  const auto trimmed = [&](int offset, int width) {
    const std::string field = sql.read(offset, width);
    const std::size_t first = field.find_first_not_of(' ');
    return first == std::string::npos
               ? ""
               : field.substr(first, field.find_last_not_of(' ') + 1 - first);
  };
  const std::string stored = trimmed(236, 6) + "|" + trimmed(242, 5);
  EXPECT_NE(stored.find('\''), std::string::npos) << stored;
  EXPECT_EQ(RowOf("giche", 92, "CONCAT(TaProcNo, '|', TaErrFee)"), stored);
}

// Hundreds of connections at once that send nothing, on the client port more than its cap:
// every port serves a good peer meanwhile (those that have not logged in take no room of those
// that do) and once the storm has left. Rows 71 and 81 are the good peer's.
TEST_F(HostilePeersTest, AConnectionStormLeavesEveryPortServing) {
  ASSERT_NO_FATAL_FAILURE(StartServer());
  for (const auto& [port, connections] :
       {std::pair{Port::kReceive, 300}, {Port::kClient, 500}, {Port::kObject, 300}}) {
    SCOPED_TRACE("port " + std::to_string(static_cast<int>(port)));
    auto storm = std::make_unique<IdleConnections>(PortOf(port), connections);
    ASSERT_TRUE(WaitFor([&] { return storm->Connected(); }));
    ExpectServed(port, 71);
    storm.reset();  // all leave at once
    QTest::qWait(200);
    ExpectServed(port, 81);
  }
  EXPECT_EQ(QueryRows(database_.connection(), "SELECT COUNT(*) FROM giche WHERE SR_Flag = '4'"),
            std::vector<std::string>{"2"});
}

// A client link peer against the whole server: log in and leave again and again, log in again
// and again on one connection, call a user over and over without a login.

std::string Framed(const std::string& body) { return kStx + body + kEtx; }

std::string LoginFrame(const std::string& userId) {
  std::string id = userId;
  id.resize(10, ' ');
  return Framed("C" + id + "SR0");
}

std::string Repeated(const std::string& text, int times) {
  std::string repeated;
  for (int i = 0; i < times; ++i) repeated += text;
  return repeated;
}

// What the lines logged since `from` take of the daily log, in bytes.
std::size_t LoggedBytes(const QStringList& lines, qsizetype from) {
  std::size_t bytes = 0;
  for (qsizetype i = from; i < lines.size(); ++i) bytes += text::fromQString(lines[i]).size() + 2;
  return bytes;
}

// Three thousand users log in, each under an id of its own, read their "CY" and leave, fifty at
// a time. With the clock standing, the log grows by no more than the users' share of it holds
// at once: past it the logins and the leavings alike are only counted.
TEST_F(HostilePeersTest, LoginAndLeaveCyclesGrowTheLogWithinTheUsersShare) {
  ASSERT_NO_FATAL_FAILURE(StartServer());
  const qsizetype from = lines_.size();
  for (int first = 0; first < 3000; first += 50) {
    std::vector<std::unique_ptr<peers::ClientPeer>> users;
    for (int i = 0; i < 50; ++i) {
      users.push_back(std::make_unique<peers::ClientPeer>());
      users.back()->ConnectTo("127.0.0.1", clientPort_);
    }
    const auto all = [&](const std::function<bool(const peers::ClientPeer&)>& holds) {
      return std::all_of(users.begin(), users.end(),
                         [&](const auto& user) { return holds(*user); });
    };
    ASSERT_TRUE(WaitFor([&] { return all([](const auto& user) { return user.connected(); }); }));
    for (int i = 0; i < 50; ++i) users[i]->Login("CYCLE" + std::to_string(first + i), '0');
    ASSERT_TRUE(
        WaitFor([&] { return all([](const auto& user) { return user.frames().size() == 2; }); }));
    for (const auto& user : users) user->Disconnect();
    ASSERT_TRUE(WaitFor([&] { return core_->clientLink().PersonList().empty(); }));
  }
  EXPECT_LE(LoggedBytes(lines_, from), clients::ClientLink::kUserLog.link.burstBytes + 1024);
  EXPECT_TRUE(Logged("Client link, users : what peers sent past the log's bounds", from));
}

// One connection sends five thousand logins under as many ids: the first is its user, the others
// are refused, logged within its share; another user logs in meanwhile, and its close ends one
// user.
TEST_F(HostilePeersTest, ThousandsOfLoginsOnOneConnectionMakeOneUser) {
  ASSERT_NO_FATAL_FAILURE(StartServer());
  const qsizetype from = lines_.size();
  peers::ClientPeer flood;
  flood.ConnectTo("127.0.0.1", clientPort_);
  ASSERT_TRUE(WaitFor([&] { return flood.connected(); }));
  std::string logins;
  for (int i = 0; i < 5000; ++i) logins += LoginFrame("ID" + std::to_string(i));
  flood.SendRaw(logins);
  flood.CallApprover("nobody");  // answered once every login before it is read
  ASSERT_TRUE(WaitFor([&] { return flood.hasFrame(Framed("FN")); }, kWaitMs));
  EXPECT_EQ(flood.frames(), (std::vector<std::string>{Framed("CY"), Framed("SR0"), Framed("FN")}));
  ASSERT_EQ(core_->clientLink().PersonList().size(), 1u);
  EXPECT_EQ(core_->clientLink().PersonList().front()->GetUserID(), "ID0");
  EXPECT_TRUE(
      Logged("Client user <ID0> : logged in on this connection already, login as <ID1> "
             "refused",
             from));
  EXPECT_LE(LoggedBytes(lines_, from), clients::ClientLink::kUserLog.connection.burstBytes + 1024);
  ExpectServed(Port::kClient, 1);

  flood.Disconnect();
  ASSERT_TRUE(WaitFor([&] { return core_->clientLink().PersonList().empty(); }));
  EXPECT_EQ(lines_.filter(QString::fromUtf8("사용자 종료:ID")).size(), 1);
}

// Four callers call a user who reads slowly (4 kB every 100 ms), two thousand calls a write
// each, for four seconds: connections that never logged in get "FN" and call nobody; users get
// "FY", their calls waiting behind the one not yet written. The called user stays logged in.
TEST_F(HostilePeersTest, CallFloodsLeaveASlowReaderLoggedIn) {
  ASSERT_NO_FATAL_FAILURE(StartServer());
  for (const bool loggedIn : {false, true}) {
    SCOPED_TRACE(loggedIn ? "users calling" : "connections without a login calling");
    QTcpSocket boss;
    boss.setReadBufferSize(4096);
    boss.connectToHost(QHostAddress::LocalHost, clientPort_);
    ASSERT_TRUE(WaitFor([&] { return boss.state() == QAbstractSocket::ConnectedState; }));
    const std::string login = LoginFrame("BOSS");
    boss.write(login.data(), static_cast<qint64>(login.size()));
    ASSERT_TRUE(WaitFor([&] { return core_->clientLink().IsUserConnected("BOSS"); }));
    // Loopback buffers would take megabytes before the server held any of it: keep them to what
    // a path through a network holds.
    for (const qintptr fd : {boss.socketDescriptor(),
                             core_->clientLink().FindUserSocket("BOSS")->socketDescriptor()}) {
      const int bytes = 16 * 1024;
      ASSERT_EQ(::setsockopt(static_cast<int>(fd), SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes), 0);
      ASSERT_EQ(::setsockopt(static_cast<int>(fd), SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes), 0);
    }
    QByteArray bossRead;
    QTimer reading;
    QObject::connect(&reading, &QTimer::timeout, [&] { bossRead += boss.read(4096); });
    reading.start(100);

    IdleConnections callers(clientPort_, 4);
    ASSERT_TRUE(WaitFor([&] { return callers.Connected(); }));
    std::string answers;
    const auto readAnswers = [&] {
      char buffer[65536];
      for (int fd : callers.fds()) {
        for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;) {
          answers.append(buffer, static_cast<std::size_t>(got));
        }
      }
    };
    if (loggedIn) {
      for (std::size_t i = 0; i < callers.size(); ++i) {
        const std::string callerLogin = LoginFrame("CALLER" + std::to_string(i));
        ::send(callers.fds()[i], callerLogin.data(), callerLogin.size(), MSG_NOSIGNAL);
      }
      ASSERT_TRUE(WaitFor([&] { return core_->clientLink().PersonList().size() == 5; }));
    }

    const std::string calls = Repeated(Framed("FBOSS"), 2000);
    // What a caller could not send yet goes first the next time: no call is cut in two.
    std::vector<std::string> unsent(callers.size());
    const qsizetype from = lines_.size();
    for (int round = 0; round < 40; ++round) {
      for (std::size_t i = 0; i < callers.size(); ++i) {
        if (unsent[i].size() < calls.size()) unsent[i] += calls;
        const ssize_t sent = ::send(callers.fds()[i], unsent[i].data(), unsent[i].size(),
                                    MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent > 0) unsent[i].erase(0, static_cast<std::size_t>(sent));
      }
      QTest::qWait(100);
      readAnswers();
    }
    EXPECT_TRUE(core_->clientLink().IsUserConnected("BOSS"));
    EXPECT_FALSE(Logged("bytes not read, forced off", from));
    EXPECT_NE(answers.find(Framed(loggedIn ? "FY" : "FN")), std::string::npos);
    EXPECT_EQ(answers.find(Framed(loggedIn ? "FN" : "FY")), std::string::npos);
    // The first call reached it unless none was served.
    const std::string bossFirst =
        Framed("CY") + Framed("SR0") + (loggedIn ? Framed("F") : std::string());
    EXPECT_EQ(bossRead.left(static_cast<qsizetype>(bossFirst.size())).toStdString(), bossFirst);
    if (!loggedIn) {
      EXPECT_EQ(bossRead.size(), static_cast<qsizetype>(bossFirst.size()));
    }

    reading.stop();
    boss.abort();
    ASSERT_TRUE(WaitFor([&] { return !core_->clientLink().IsUserConnected("BOSS"); }));
  }
}

}  // namespace
}  // namespace kovo::app
