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

  // The send interval and the day's re-request bound in config.ini, and the rows of table bank.
  void PrepareServer(const std::string& bankRows) {
    SetUpServer(std::to_string(kSendIntervalMs));
    WriteConfigIni(std::to_string(kSendIntervalMs),
                   "[LIMITS]\r\nRE_REQUEST_DAY_MAX=" + std::to_string(kReRequestsPerDay) + "\r\n");
    Exec("INSERT INTO bank (BANKID, BankName, FIRMID, RECVID, TR_GUBUNCODE) VALUES " + bankRows);
  }

  // Notice `code` of `bank` with notice number `number` of today.
  static std::string Notice(const std::string& code, const std::string& bank,
                            const std::string& seqNo, const std::string& number) {
    protocol::Message notice = FromNetwork(code, bank, "QX2", seqNo);
    notice.writeText(120, 8, kToday);
    notice.writeNumber(128, 6, number);
    return notice.bytes();
  }

  // `count` repeats of deposit notice 999999 of bank 20, on one connection.
  void DeliverRepeats(int count) {
    peers::UpstreamDelivery repeats;
    repeats.Deliver("127.0.0.1", recvPort_,
                    {std::vector<std::string>(count, Notice("0200300", "20", "700001", "999999")),
                     peers::UpstreamDelivery::Split::kTwoAtOnce});
    ASSERT_TRUE(WaitFor([&] { return repeats.done(); }, 60000));
    ASSERT_TRUE(repeats.ok()) << repeats.problems().front();
  }

  int Queued(const std::string& code, ServerCore& core) const {
    int queued = 0;
    for (std::size_t i = 0; i < core.sendQueue().size(); ++i)
      queued += core.sendQueue().at(i).bytes().substr(58, 7) == code;
    return queued;
  }
};

TEST_F(RepeatedNoticeTest, ARepeatedHighNoticeUsesNeitherTheDayNorTheSendLink) {
  PrepareServer("('20', 'WOORI', 'FIRM0001', 'RECV000020', 'N')");
  Insert("giche", GicheTransferRow("900000"));
  ServerCore core;
  HeadlessScreen screen(core);
  screen.Start();
  ASSERT_TRUE(core.running());
  ASSERT_TRUE(WaitFor([&] { return Sent("0800100") == 1; }, kWaitMs));  // the day's open

  DeliverRepeats(kRepeats);

  // A good peer delivering right after the repeats is answered at once, so their batch is done.
  QElapsedTimer answered;
  answered.start();
  peers::UpstreamDelivery goodPeer;
  goodPeer.Deliver("127.0.0.1", recvPort_, {{Notice("0200400", "20", "700002", "1")}});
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

// A hundred repeats of a high notice of bank 20 leave a hundred replies and the re-requests of
// the missing numbers owed; a notice of bank 26 delivered then gets its reply within a few send
// intervals, not behind them.
TEST_F(RepeatedNoticeTest, OneBanksRecoveryDoesNotHoldAnotherBanksReply) {
  constexpr int kBankRepeats = 100;
  PrepareServer(
      "('20', 'WOORI', 'FIRM0001', 'RECV000020', 'N'), "
      "('26', 'SHINHAN', 'FIRM0001', 'RECV000026', 'N')");
  ServerCore core;
  HeadlessScreen screen(core);
  screen.Start();
  ASSERT_TRUE(core.running());
  ASSERT_TRUE(WaitFor([&] { return Sent("0800100") == 2; }, kWaitMs));  // the day's opens

  DeliverRepeats(kBankRepeats);
  ASSERT_TRUE(WaitFor([&] { return core.receiveLink().RecvList().empty(); }, kWaitMs));

  const auto otherReplied = [&] {
    for (const auto& message : network_.received()) {
      if (message.bytes.substr(56, 9) == "260210300") return true;
    }
    return false;
  };
  peers::UpstreamDelivery otherBank;
  otherBank.Deliver("127.0.0.1", recvPort_, {{Notice("0200300", "26", "700002", "1")}});
  ASSERT_TRUE(WaitFor(otherReplied, 4 * kSendIntervalMs + 3000))
      << Sent("0210300") << " replies sent";
  EXPECT_GT(Queued("0210300", core) + Queued("0200640", core), kBankRepeats / 2);
  core.ShutDown();
}

}  // namespace
}  // namespace kovo::app
