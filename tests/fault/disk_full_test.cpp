// The disk of the program folder fills up while the server runs (a file size limit makes every
// write past it fail, as a full disk would). With the log file full the relay goes on: answers
// stored, notices replied to, clients told, the log lines kept in memory. With the journal full
// too nothing is answered "1111" that could not be made durable, and the network's second
// delivery is taken once there is room again. The kept lines then reach the file in order.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/app/headless_screen.h"
#include "server/app/server_core.h"
#include "tests/db/road_fixture.h"
#include "tests/peers/client_peer.h"
#include "tests/peers/upstream_delivery.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/wait_for.h"

namespace kovo::app {
namespace {

constexpr std::uintmax_t kFullLogBytes = 256 * 1024;

class DiskFullTest : public RoadFixture {
 protected:
  std::string LogPath() const { return folder_.path() + "/Log/Log" + kToday + ".Txt"; }
  std::string LogText() const {
    std::ifstream in(LogPath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string Answered() {
    return QueryRows(database_.connection(), "SELECT COUNT(*) FROM giche WHERE SR_Flag = '4'")[0];
  }

  // Delivers `messages` as one batch; the replies the server gave.
  std::vector<std::string> Deliver(const std::vector<std::string>& messages) {
    peers::UpstreamDelivery delivery;
    delivery.Deliver("127.0.0.1", recvPort_, {messages});
    EXPECT_TRUE(WaitFor([&] { return delivery.done(); }, kWaitMs));
    return delivery.replies();
  }

  std::vector<std::string> Answers(int from, int to) {
    std::vector<std::string> answers;
    for (int seqNo = from; seqNo <= to; ++seqNo) {
      answers.push_back(
          TransferAnswer(std::to_string(seqNo), "0000", "0000000001000", "  0000000"));
    }
    return answers;
  }
};

TEST_F(DiskFullTest, TheRelayGoesOnWithTheLogFullAndNothingIsAcknowledgedThatIsNotKept) {
  SetUpServer("10");
  Exec(
      "INSERT INTO bank (BANKID, BankName, FIRMID, RECVID, TR_GUBUNCODE) VALUES "
      "('20', 'WOORI', 'FIRM0001', 'RECV000020', 'N')");
  Exec("INSERT INTO giche (SendDate, SeqNo, SR_Flag, CFMID) SELECT '" + std::string(kToday) +
       "', seq, '2', 'USER01' FROM seq_1_to_20");
  // A log file that has filled its disk already.
  std::filesystem::create_directories(folder_.path() + "/Log");
  std::ofstream(LogPath(), std::ios::binary) << std::string(kFullLogBytes - 2, '.') << "\r\n";

  auto core = std::make_unique<ServerCore>();
  HeadlessScreen screen(*core);
  screen.Start();
  ASSERT_TRUE(core->running());
  ASSERT_TRUE(WaitFor([&] { return network_.received().size() == 1; }, kWaitMs));  // the open
  peers::ClientPeer user;
  user.ConnectTo("127.0.0.1", clientPort_);
  ASSERT_TRUE(WaitFor([&] { return user.connected(); }));
  user.Login("USER01", '0');
  ASSERT_TRUE(WaitFor([&] { return core->clientLink().PersonList().size() == 1; }));
  ASSERT_TRUE(WaitFor([&] { return core->log().LogList().empty(); }));

  std::optional<FileSizeLimit> full(std::in_place,
                                    static_cast<rlim_t>(std::filesystem::file_size(LogPath())));
  const auto logBytes = std::filesystem::file_size(LogPath());

  // The log cannot grow: the relay goes on all the same.
  std::vector<std::string> batch = Answers(1, 10);
  batch.push_back(DepositNotice(1));
  EXPECT_EQ(Deliver(batch), std::vector<std::string>(11, "1111"));
  ASSERT_TRUE(WaitFor([&] { return Answered() == "10"; }, kWaitMs)) << Answered();
  EXPECT_EQ(QueryRows(database_.connection(), "SELECT COUNT(*) FROM deposit"),
            std::vector<std::string>{"1"});
  ASSERT_TRUE(WaitFor([&] { return user.notices().size() == 2; }, kWaitMs));
  EXPECT_EQ(user.notices()[0].code + " " + user.notices()[1].code, "0110100 0200300");
  ASSERT_TRUE(WaitFor([&] { return network_.received().size() == 2; }, kWaitMs));  // the reply
  EXPECT_EQ(network_.received()[1].bytes.substr(58, 7), "0210300");
  EXPECT_EQ(std::filesystem::file_size(LogPath()), logBytes);
  const std::vector<std::string> kept = core->log().LogList();
  ASSERT_FALSE(kept.empty());

  // The journal cannot grow either: the batch is refused, not acknowledged, nothing stored.
  const std::string journal = folder_.path() + "/Journal/receive.jnl";
  full.reset();
  full.emplace(static_cast<rlim_t>(std::filesystem::file_size(journal) + 100));
  const std::vector<std::string> refused = Answers(11, 15);
  EXPECT_EQ(Deliver(refused), std::vector<std::string>{});
  QTest::qWait(200);  // the server would store what it took within this
  EXPECT_EQ(Answered(), "10");
  EXPECT_TRUE(core->receiveLink().RecvList().empty());

  // Room again: the network delivers once more, and the kept lines reach the file in order.
  full.reset();
  EXPECT_EQ(Deliver(refused), std::vector<std::string>(5, "1111"));
  ASSERT_TRUE(WaitFor([&] { return Answered() == "15"; }, kWaitMs)) << Answered();
  ASSERT_TRUE(WaitFor([&] { return core->log().LogList().empty(); }, kWaitMs));
  const std::string text = LogText();
  std::size_t at = logBytes;
  for (const std::string& line : kept) {
    at = text.find(line, at);
    ASSERT_NE(at, std::string::npos) << "kept line lost or out of order: " << line;
  }
  EXPECT_NE(text.find("Receive journal write failed, message not acknowledged", logBytes),
            std::string::npos);
  core->ShutDown();
}

}  // namespace
}  // namespace kovo::app
