// A network (or a neighbour speaking as one) repeating one notice with a high number: the
// re-requests stay within the day's bound, the batch is processed in seconds, a good peer is
// answered at once, and a client's transfer does not wait behind the replies and re-requests.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "server/app/headless_screen.h"
#include "server/app/server_core.h"
#include "tests/db/road_fixture.h"
#include "tests/peers/upstream_delivery.h"
#include "tests/support/wait_for.h"

namespace kovo::app {
namespace {

constexpr int kRepeats = 1000;
constexpr int kReRequestsPerDay = 50;
constexpr int kSendIntervalMs = 300;

class RepeatedNoticeTest : public RoadFixture {
 protected:
  int Sent(const std::string& code) const {
    int sent = 0;
    for (const auto& message : network_.received()) sent += message.bytes.substr(58, 7) == code;
    return sent;
  }

  int Queued(const std::string& code, ServerCore& core) const {
    int queued = 0;
    for (std::size_t i = 0; i < core.sendQueue().size(); ++i)
      queued += core.sendQueue().at(i).substr(58, 7) == code;
    return queued;
  }
};

TEST_F(RepeatedNoticeTest, ARepeatedHighNoticeUsesNeitherTheDayNorTheSendLink) {
  SetUpServer(std::to_string(kSendIntervalMs));
  WriteConfigIni(std::to_string(kSendIntervalMs),
                 "[LIMITS]\r\nRE_REQUEST_DAY_MAX=" + std::to_string(kReRequestsPerDay) + "\r\n");
  Exec(
      "INSERT INTO bank (BANKID, BankName, FIRMID, RECVID, TR_GUBUNCODE) VALUES "
      "('20', 'WOORI', 'FIRM0001', 'RECV000020', 'N')");
  Insert("giche", GicheTransferRow("900000"));
  ServerCore core;
  HeadlessScreen screen(core);
  screen.Start();
  ASSERT_TRUE(core.running());
  ASSERT_TRUE(WaitFor([&] { return Sent("0800100") == 1; }, kWaitMs));  // the day's open

  protocol::Message notice = FromNetwork("0200300", "20", "QX2", "700001");
  notice.writeText(120, 8, kToday);
  notice.writeNumber(128, 6, "999999");
  peers::UpstreamDelivery repeats;
  repeats.Deliver("127.0.0.1", recvPort_,
                  {std::vector<std::string>(kRepeats, notice.bytes()),
                   peers::UpstreamDelivery::Split::kTwoAtOnce});
  ASSERT_TRUE(WaitFor([&] { return repeats.done(); }, 60000));
  ASSERT_TRUE(repeats.ok()) << repeats.problems().front();

  // A good peer delivering right after the repeats is answered at once, so their batch is done.
  protocol::Message good = FromNetwork("0200400", "20", "QX2", "700002");
  good.writeText(120, 8, kToday);
  good.writeNumber(128, 6, "1");
  QElapsedTimer answered;
  answered.start();
  peers::UpstreamDelivery goodPeer;
  goodPeer.Deliver("127.0.0.1", recvPort_, {{good.bytes()}});
  ASSERT_TRUE(WaitFor([&] { return goodPeer.done(); }, 60000));
  EXPECT_TRUE(goodPeer.ok());
  EXPECT_LT(answered.elapsed(), 10000);
  ASSERT_TRUE(WaitFor([&] { return core.receiveLink().RecvList().empty(); }, kWaitMs));

  // The client's transfer leaves within a few send intervals, though a thousand replies and the
  // re-requests wait.
  ASSERT_TRUE(core.CreatSendData({"0100100", "USER01", "900000", "900000", ""}));
  QElapsedTimer sent;
  sent.start();
  ASSERT_TRUE(WaitFor([&] { return Sent("0100100") == 1; }, 60000));
  EXPECT_LT(sent.elapsed(), 5 * kSendIntervalMs + 2000);
  EXPECT_GT(Queued("0210300", core), kRepeats / 2);  // the replies still wait

  // Message numbers and re-requests within the day's bound: the open and the re-requests.
  EXPECT_EQ(Sent("0200640") + Queued("0200640", core), kReRequestsPerDay);
  EXPECT_EQ(
      QueryRows(database_.connection(),
                std::string("SELECT maxdescno FROM descalloc WHERE descdate = '") + kToday + "'"),
      std::vector<std::string>{std::to_string(1 + kReRequestsPerDay)});
  EXPECT_EQ(QueryRows(database_.connection(), "SELECT COUNT(*) FROM deposit"),
            std::vector<std::string>{"1"});
  core.ShutDown();
}

}  // namespace
}  // namespace kovo::app
