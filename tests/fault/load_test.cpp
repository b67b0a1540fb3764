// Load on a running server over loopback: a batch of 10,000 answers, 100 client users told of
// notices, 50 object clients reserving numbers and sending at once, and an upstream network that
// is away for a while and comes back. Nothing may be lost, stored twice or handed out twice.

#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "server/app/headless_screen.h"
#include "server/app/server_core.h"
#include "server/app/server_object_work.h"
#include "server/object/object_service.h"
#include "tests/db/road_fixture.h"
#include "tests/peers/client_peer.h"
#include "tests/peers/upstream_delivery.h"
#include "tests/support/wait_for.h"

namespace kovo::app {
namespace {

// Each test calls SetUpServer with a send interval of "300", starts a ServerCore in this process
// through a HeadlessScreen, and drives it over loopback with peer objects and the fixture's
// upstream network. Results are read back through SQL counts on giche and deposit and through the
// core's own lists and queues. The tests poll with WaitFor, with kLongWaitMs (two minutes) for the
// heavy cases. Fixed QTest::qWait pauses are used only where the point is that nothing changes
// meanwhile.
constexpr int kLongWaitMs = 120000;

class LoadTest : public RoadFixture {
 protected:
  // The screen is kept in screen_ so that it outlives this call; if the core is not running, the
  // first dialog text the fixture recorded is reported, or an empty string when there is none.
  std::unique_ptr<ServerCore> Start() {
    auto core = std::make_unique<ServerCore>();
    screen_ = std::make_unique<HeadlessScreen>(*core);
    screen_->Start();
    EXPECT_TRUE(core->running()) << (dialogs_.texts().empty() ? "" : dialogs_.texts()[0]);
    return core;
  }
  std::unique_ptr<HeadlessScreen> screen_;
};

TEST_F(LoadTest, TenThousandAnswersInOneBatchAreEachStoredOnce) {
  SetUpServer("300");
  // The environment variable KOVO_ANSWERS sets the batch size for a run; without it the batch is
  // 10,000.
  const int kAnswers = std::getenv("KOVO_ANSWERS") ? std::atoi(std::getenv("KOVO_ANSWERS")) : 10000;
  // Builds one row per sequence number from a generated sequence table, all with SR_Flag '2' for
  // USER01; each answer must move its own row to '4'.
  Exec("INSERT INTO giche (SendDate, SeqNo, SR_Flag, CFMID) SELECT '" + std::string(kToday) +
       "', seq, '2', 'USER01' FROM seq_1_to_" + std::to_string(kAnswers));
  auto core = Start();
  std::vector<std::string> answers;
  for (int seqNo = 1; seqNo <= kAnswers; ++seqNo) {
    answers.push_back(TransferAnswer(std::to_string(seqNo), "0000", "0000000001000", "  0000000"));
  }
  peers::UpstreamDelivery network;
  network.Deliver("127.0.0.1", recvPort_, {answers, peers::UpstreamDelivery::Split::kTwoAtOnce});
  ASSERT_TRUE(WaitFor([&] { return network.done(); }, kLongWaitMs));
  EXPECT_TRUE(network.ok()) << (network.problems().empty() ? "" : network.problems()[0]);
  // The count of '4' rows equals the number of answers, and the total row count is unchanged, so
  // each answer updated an existing row and none inserted one.
  ASSERT_TRUE(WaitFor(
      [&] {
        return QueryRows(database_.connection(),
                         "SELECT COUNT(*) FROM giche WHERE SR_Flag = '4'")[0] ==
               std::to_string(kAnswers);
      },
      kLongWaitMs));
  EXPECT_EQ(QueryRows(database_.connection(), "SELECT COUNT(*) FROM giche"),
            std::vector<std::string>{std::to_string(kAnswers)});
  // An empty RecvList means no received answer is left waiting to be processed.
  EXPECT_TRUE(core->receiveLink().RecvList().empty());
}

TEST_F(LoadTest, AHundredUsersAreEachToldOfNotices) {
  SetUpServer("300");
  Exec(
      "INSERT INTO bank (BANKID, BankName, FIRMID, RECVID, TR_GUBUNCODE) VALUES "
      "('20', 'WOORI', 'FIRM0001', 'RECV000020', 'N')");
  auto core = Start();
  std::vector<std::unique_ptr<peers::ClientPeer>> users;
  // All hundred users must be connected before any of them logs in, and all hundred must appear in
  // PersonList before notices are sent.
  for (int i = 0; i < 100; ++i) {
    auto user = std::make_unique<peers::ClientPeer>();
    user->ConnectTo("127.0.0.1", clientPort_);
    users.push_back(std::move(user));
  }
  ASSERT_TRUE(WaitFor([&] {
    return std::all_of(users.begin(), users.end(), [](const auto& u) { return u->connected(); });
  }));
  for (int i = 0; i < 100; ++i)
    users[static_cast<std::size_t>(i)]->Login("USER" + std::to_string(i), '0');
  ASSERT_TRUE(WaitFor([&] { return core->clientLink().PersonList().size() == 100; }, 20000));

  // Three deposit notices in one batch: one notice frame per user (the code is the same).
  std::vector<std::string> notices;
  // The number goes into the code, so number 1 gives "000711", and at offset 128 as six digits;
  // offset 120 holds the date.
  for (int number = 1; number <= 3; ++number) {
    protocol::Message notice = NetworkMessage(200300, "00071" + std::to_string(number), "0000");
    notice.setSendFlag('1');
    notice.writeText(120, 8, kToday);
    notice.writeNumber(128, 6, std::to_string(number));
    notices.push_back(notice.bytes());
  }
  peers::UpstreamDelivery network;
  network.Deliver("127.0.0.1", recvPort_, {notices});
  ASSERT_TRUE(WaitFor([&] { return network.done(); }, 20000));
  ASSERT_TRUE(WaitFor(
      [&] {
        return std::all_of(users.begin(), users.end(),
                           [](const auto& u) { return !u->notices().empty(); });
      },
      20000));
  // Three notices arrived, yet each user must hold exactly one frame with code "0200300", while
  // the deposit table holds all three.
  for (int i = 0; i < 100; ++i) {
    const auto& notices = users[static_cast<std::size_t>(i)]->notices();
    ASSERT_EQ(notices.size(), 1u) << i;
    EXPECT_EQ(notices[0].code, "0200300");
  }
  EXPECT_EQ(QueryRows(database_.connection(), "SELECT COUNT(*) FROM deposit"),
            std::vector<std::string>{"3"});
}

// Fifty clients reserve numbers and ask the server to send at once: every number is handed out
// once, every call ends (no deadlock), and every reserved row goes out.
TEST_F(LoadTest, FiftyObjectClientsReservingAndSendingAtOnceShareNoNumber) {
  SetUpServer("300");
  auto core = Start();
  ServerObjectWork work(*core);
  object::ObjectService service(work, core->log());
  ASSERT_TRUE(service.Start(QHostAddress::LocalHost, 0));
  const quint16 port = service.port();
  const QString token = QString::fromStdString(service.token());
  constexpr int kClients = 50;
  constexpr int kEach = 1;

  std::vector<std::future<std::vector<int>>> clients;
  for (int c = 0; c < kClients; ++c) {
    // Each client runs on its own thread and captures c by value, so its pause of 5 + c % 10 ms (5
    // to 14) differs from its neighbours' and the retries spread out.
    clients.push_back(std::async(std::launch::async, [port, token, c] {
      std::vector<int> numbers;
      object::ObjectClient client(kLongWaitMs);
      client.setToken(token);
      if (!client.Connect("127.0.0.1", port)) return numbers;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      for (int i = 0; i < kEach && std::chrono::steady_clock::now() < deadline;) {
        // The client's number is one above what Max_seqno(1) returns; a negative return reserves
        // nothing and loops again without advancing i.
        const int previous = client.Max_seqno(1);
        if (previous < 0) {
          // Busy: try again after a pause, as a client program does; fifty clients asking
          // without one would only keep two cores from the server.
          std::this_thread::sleep_for(std::chrono::milliseconds(5 + c % 10));
          continue;
        }
        const int number = previous + 1;
        numbers.push_back(number);
        // The row carries SR_Flag '1' and CFMID "C<c>", the same user that the cms_senddesc call
        // below names, with this number as both the first and the last.
        client.cms_insert1(QString("INSERT INTO giche (SendDate, SendTime, Service, SeqNo, "
                                   "SR_Flag, CFMID, UP_GUBUNCODE, SendID, RecvID, FirmID, "
                                   "BankID) VALUES ('%1', '093000', 'QX2', %2, '1', 'C%3', "
                                   "'0100100', 'KOVO000001', 'NORVA', 'FIRM0001', '20')")
                               .arg(kToday)
                               .arg(number)
                               .arg(c));
        // A return of -1 is retried until the 60-second deadline; i advances either way, so the
        // loop ends.
        while (std::chrono::steady_clock::now() < deadline &&
               client.cms_senddesc("0100100", QString("C%1").arg(c), QString::number(number),
                                   QString::number(number), "") == -1) {
          std::this_thread::sleep_for(std::chrono::milliseconds(5 + c % 10));
        }
        ++i;
      }
      return numbers;
    }));
  }
  // A zero-length wait only tests readiness, so get() below is reached after every future is ready
  // and does not block.
  ASSERT_TRUE(WaitFor(
      [&] {
        return std::all_of(clients.begin(), clients.end(), [](auto& f) {
          return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        });
      },
      kLongWaitMs));
  std::vector<int> all;
  for (auto& client : clients) {
    const std::vector<int> numbers = client.get();
    EXPECT_EQ(numbers.size(), std::size_t{kEach});
    all.insert(all.end(), numbers.begin(), numbers.end());
  }
  // After sorting, equal numbers sit side by side, so adjacent_find returning end() together with
  // a size of 50 means 50 distinct numbers.
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "a number handed out twice";
  EXPECT_EQ(all.size(), std::size_t{kClients * kEach});
  // Every reserved row goes out and is acknowledged.
  ASSERT_TRUE(WaitFor(
      [&] {
        // Rows move from '1' to '2' once sent and acknowledged, so all 50 inserted rows must reach
        // '2'.
        return QueryRows(database_.connection(),
                         "SELECT COUNT(*) FROM giche WHERE SR_Flag = '2'")[0] ==
               std::to_string(kClients * kEach);
      },
      kLongWaitMs))
      << QueryRows(database_.connection(), "SELECT COUNT(*) FROM giche WHERE SR_Flag = '2'")[0];
  service.Stop();
}

// The network is away while messages wait, then comes back: each goes out once, in order.
TEST_F(LoadTest, WhenTheNetworkComesBackEveryWaitingMessageGoesOutOnceInOrder) {
  SetUpServer("300");
  // The upstream peer stops listening before the core starts, so every send attempt until Listen
  // below is refused.
  network_.StopListening();
  auto core = Start();
  for (int seqNo = 1; seqNo <= 5; ++seqNo) {
    Row row = RequestRow("0100100", seqNo);
    row["CFMID"] = "USER01";
    Insert("giche", row);
  }
  // Asks the core to send rows 1 to 5 of code 0100100 for USER01.
  ASSERT_TRUE(core->CreatSendData({"0100100", "USER01", "1", "5", ""}));
  QTest::qWait(5000);  // many refused attempts
  EXPECT_TRUE(network_.received().empty());
  // After five seconds of refusals the queue still holds all five: a refused attempt keeps its
  // message queued.
  EXPECT_EQ(core->sendQueue().size(), 5u);

  ASSERT_TRUE(network_.Listen(upstreamPort_));
  ASSERT_TRUE(
      WaitFor([&] { return core->sendQueue().empty() && network_.received().size() == 5; }, 20000))
      << testing::PrintToString(core->log().LogList());
  QTest::qWait(1000);  // nothing more follows
  const std::vector<std::string> received = network_.receivedBytes();
  ASSERT_EQ(received.size(), 5u);
  // Bytes 65 to 70 hold the six-digit sequence number, so message i must carry "00000" followed by
  // i + 1: "000001" first and "000005" last, in insertion order.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(received[static_cast<std::size_t>(i)].substr(65, 6), "00000" + std::to_string(i + 1));
  }
  EXPECT_EQ(QueryRows(database_.connection(), "SELECT COUNT(*) FROM giche WHERE sr_flag = '2'"),
            std::vector<std::string>{"5"});
}

}  // namespace
}  // namespace kovo::app
