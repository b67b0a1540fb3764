// The database server dies (kill -9) while the server works through a received batch, and comes
// back a few seconds later. Every message the network was answered "1111" for ends up stored
// once: no notice row twice, every answer row updated, every notice replied to once, and the
// journal holds nothing left undone.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/db.h"
#include "server/app/headless_screen.h"
#include "server/app/server_core.h"
#include "tests/db/road_fixture.h"
#include "tests/peers/upstream_delivery.h"
#include "tests/support/dedicated_database.h"
#include "tests/support/wait_for.h"

namespace kovo::app {
namespace {

constexpr int kAnswers = 1000;
constexpr int kNotices = 50;  // one after every kAnswers / kNotices answers
constexpr int kLongWaitMs = 90000;

std::string DepositNotice(int number) {
  protocol::Message message = FromNetwork("0200300", "20", "QX2", std::to_string(500000 + number));
  message.writeText(120, 8, kToday);
  message.writeNumber(128, 6, std::to_string(number));
  message.writeText(134, 15, "110123456789");
  return message.bytes();
}

// The dedicated server is up before the fixture makes its database there.
class DatabaseRestartTest : private DedicatedDatabase, public RoadFixture {
 protected:
  DatabaseRestartTest() = default;

  DedicatedDatabase& server() { return *this; }
  std::string Count(const std::string& sql) { return QueryRows(database_.connection(), sql)[0]; }

  // Every daily log file of the program folder.
  std::string LogText() const {
    std::string text;
    for (const auto& file : std::filesystem::directory_iterator(folder_.path() + "/Log")) {
      std::ifstream in(file.path(), std::ios::binary);
      text.append(std::istreambuf_iterator<char>(in), {});
    }
    return text;
  }
};

TEST_F(DatabaseRestartTest, ABatchCutByACrashOfTheDatabaseIsStoredOnceWhenItIsBack) {
  ASSERT_TRUE(server().started());
  SetUpServer("10");
  Exec(
      "INSERT INTO bank (BANKID, BankName, FIRMID, RECVID, TR_GUBUNCODE) VALUES "
      "('20', 'WOORI', 'FIRM0001', 'RECV000020', 'N')");
  Exec("INSERT INTO giche (SendDate, SeqNo, SR_Flag, CFMID) SELECT '" + std::string(kToday) +
       "', seq, '2', 'USER01' FROM seq_1_to_" + std::to_string(kAnswers));
  auto core = std::make_unique<ServerCore>();
  HeadlessScreen screen(*core);
  screen.Start();
  ASSERT_TRUE(core->running()) << (dialogs_.texts().empty() ? "" : dialogs_.texts()[0]);
  ASSERT_TRUE(WaitFor([&] { return network_.received().size() == 1; }, kWaitMs));  // the open

  // Notices among the answers, so the crash may cut either kind.
  std::vector<std::string> batch;
  for (int i = 1; i <= kAnswers; ++i) {
    batch.push_back(TransferAnswer(std::to_string(i), "0000", "0000000001000", "  0000000"));
    if (i % (kAnswers / kNotices) == 0) batch.push_back(DepositNotice(i / (kAnswers / kNotices)));
  }

  // The batch is processed in one go on this thread, so the crash comes from another one, once
  // a part of the notices is in.
  std::atomic<bool> killed{false}, back{false};
  std::thread crash([&, settings = database_.settings()] {
    db::ThreadScope scope;
    db::Connection watcher(settings);
    watcher.setReconnect(false);
    watcher.connect();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline &&
           std::stoi(QueryRows(watcher, "SELECT COUNT(*) FROM deposit")[0]) < kNotices / 4) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    server().Kill();
    killed = true;
    std::this_thread::sleep_for(std::chrono::seconds(3));  // the outage
    back = server().Start();
  });

  peers::UpstreamDelivery network;
  network.Deliver("127.0.0.1", recvPort_, {batch, peers::UpstreamDelivery::Split::kTwoAtOnce});
  const bool delivered = WaitFor([&] { return network.done(); }, kLongWaitMs);
  const bool restarted = WaitFor([&] { return back.load(); }, kLongWaitMs);
  crash.join();
  ASSERT_TRUE(delivered);
  ASSERT_TRUE(network.ok()) << network.problems().front();
  ASSERT_TRUE(killed);
  ASSERT_TRUE(restarted);

  // What was cut off is processed again once the database is back.
  const std::string answers = std::to_string(kAnswers), notices = std::to_string(kNotices);
  ASSERT_TRUE(WaitFor(
      [&] {
        return core->receiveLink().RecvList().empty() &&
               Count("SELECT COUNT(*) FROM giche WHERE SR_Flag = '4'") == answers &&
               Count("SELECT COUNT(*) FROM deposit") == notices;
      },
      kLongWaitMs))
      << Count("SELECT COUNT(*) FROM giche WHERE SR_Flag = '4'") << " answered, "
      << Count("SELECT COUNT(*) FROM deposit") << " notices";
  EXPECT_EQ(Count("SELECT COUNT(DISTINCT ORG_SEQNO) FROM deposit"), notices);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM giche WHERE Remain = '0000000001000'"), answers);

  // One reply to each notice, in the order the notices came.
  ASSERT_TRUE(WaitFor(
      [&] { return core->sendQueue().empty() && network_.received().size() == 1u + kNotices; },
      kLongWaitMs))
      << network_.received().size();
  std::map<std::string, int> replies;
  std::string previous;
  for (const auto& message : network_.received()) {
    if (message.bytes.substr(58, 7) != "0210300") continue;
    const std::string seqNo = message.bytes.substr(65, 6);
    ++replies[seqNo];
    EXPECT_LT(previous, seqNo);
    previous = seqNo;
  }
  EXPECT_EQ(replies.size(), std::size_t{kNotices});
  for (const auto& [seqNo, count] : replies) EXPECT_EQ(count, 1) << seqNo;

  // The loss was seen and logged; no message went unhandled.
  core->ShutDown();
  const std::string log = LogText();
  EXPECT_NE(log.find("Database connection lost"), std::string::npos);
  EXPECT_NE(log.find("Database reconnected"), std::string::npos);
  // The batch stopped at the loss: at the message it cut, or after one stored before it.
  EXPECT_NE(log.find("ProcessRecvList stopped, database connection lost"), std::string::npos);
  const auto unhandled = log.find("not handled");
  EXPECT_EQ(unhandled, std::string::npos)
      << log.substr(unhandled == std::string::npos ? 0 : unhandled, 400);
}

}  // namespace
}  // namespace kovo::app
