// Notices and the virtual-account service through the running server, over loopback: the
// network delivers to the receive port, the server stores, replies and asks again for what is
// missing, and the network peer receives what the send link sends it.

#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "server/app/headless_screen.h"
#include "server/app/server_core.h"
#include "server/protocol/message.h"
#include "tests/db/road_fixture.h"
#include "tests/peers/network_answering.h"
#include "tests/peers/upstream_delivery.h"
#include "tests/peers/upstream_peer.h"
#include "tests/support/free_ports.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_application.h"
#include "tests/support/test_database.h"

namespace kovo::app {
namespace {

// Notice `number` of today.
std::string Notice(const std::string& code, int number, const std::string& bank = "20",
                   const std::string& service = "QX2") {
  // The fourth field is "0007" followed by 10 + number, so notice 5 carries "000715" and each
  // numbered notice gets a value of its own.
  protocol::Message message =
      FromNetwork(code, bank, service, "0007" + std::to_string(10 + number));
  // Offsets 128 and 134 hold the notice number and the account text; the tests read them back as
  // ORG_SEQNO (5 stored as "000005") and MOBANKNO, and the date as RECEIVEDATE.
  message.writeText(120, 8, kToday);
  message.writeNumber(128, 6, std::to_string(number));
  message.writeText(134, 15, "110123456789");
  return message.bytes();
}

// The reply rule: ids exchanged, flag '2', `code`, response "0000".
std::string Reply(const std::string& m, const std::string& code) {
  // Keeps bytes 0–14, puts '2' at 15, swaps the two 10-byte ids at 16 and 26, keeps 36–57,
  // replaces the 7-byte code at 58, keeps 65–84, puts "0000" at 85–88 and keeps everything from 89
  // on.
  return m.substr(0, 15) + "2" + m.substr(26, 10) + m.substr(16, 10) + m.substr(36, 22) + code +
         m.substr(65, 20) + "0000" + m.substr(89);
}

class NoticeRoadTest : public RoadFixture {
 protected:
  // Two banks give two business opens at start; their RECVID values reappear in the re-requests
  // and in startcms.
  void SetUp() override {
    SetUpServer("10");
    Exec(
        "INSERT INTO bank (BANKID, BankName, FIRMID, RECVID, TR_GUBUNCODE) VALUES "
        "('20', 'WOORI', 'FIRM0001', 'RECV000020', 'N'), "
        "('21', 'SHINHAN', 'FIRM0001', 'RECV000021', 'Y')");
  }

  // A row comes back with its columns joined by '|', and an empty or null column leaves nothing
  // between the bars, as in "000001||".
  std::vector<std::string> Rows(const std::string& sql) {
    return QueryRows(database_.connection(), sql);
  }

  // A server started as the program starts it, once its business opens are out.
  std::unique_ptr<ServerCore> StartServer() {
    // Counted before start, because after a restart the network already holds the first server's
    // messages and the two opens must be counted on top of them.
    const std::size_t before = network_.received().size();
    auto core = std::make_unique<ServerCore>();
    // The screens live in the fixture so they are not destroyed when this helper returns.
    screens_.push_back(std::make_unique<HeadlessScreen>(*core));
    screens_.back()->Start();
    EXPECT_TRUE(core->running()) << (dialogs_.texts().empty() ? "" : dialogs_.texts()[0]);
    // One open for each of the two banks.
    EXPECT_TRUE(QTest::qWaitFor([&] { return network_.received().size() == before + 2; }, kWaitMs));
    return core;
  }

  // Delivers `messages` as one batch and waits until the server has taken it.
  void Deliver(const std::vector<std::string>& messages) {
    peers::UpstreamDelivery delivery;
    delivery.Deliver("127.0.0.1", recvPort_, {messages});
    // An ASSERT here leaves only this helper, so the calling test goes on and fails on its next
    // expectation.
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivery.done(); }, kWaitMs));
    EXPECT_TRUE(delivery.ok()) << (delivery.problems().empty() ? "" : delivery.problems()[0]);
  }

  // What the network received since `from`, once `count` messages are in and the queue is out.
  std::vector<std::string> Received(ServerCore& core, std::size_t from, std::size_t count) {
    // Both conditions must hold: enough messages have arrived and the server has nothing left to
    // send.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return network_.received().size() >= from + count && core.sendQueue().empty(); },
        kWaitMs));
    // The extra wait lets any unexpected further message arrive, so the exact comparison in the
    // tests catches it.
    QTest::qWait(50);  // nothing more follows
    const std::vector<std::string> all = network_.receivedBytes();
    // Only messages from index `from` on are returned, so the opens counted earlier are left out.
    return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(from), all.end());
  }

  std::vector<std::unique_ptr<HeadlessScreen>> screens_;
};

TEST_F(NoticeRoadTest, ADepositNoticeNumberedFiveAfterOneAndTwoAsksForThreeAndFour) {
  Exec(
      "INSERT INTO deposit (BANKID, FIRMID, DEPOSIT_SENDDATE, ORG_SEQNO) VALUES "
      "('20', 'FIRM0001', '20240305', '000001'), ('20', 'FIRM0001', '20240305', '000002')");
  auto core = StartServer();
  const std::size_t opens = network_.received().size();
  ASSERT_EQ(opens, 2u);  // message numbers 1 and 2

  const std::string notice = Notice("0200300", 5);
  Deliver({notice});

  // The reply, then one re-request (kind 'C') per missing number, each with a number of its own.
  auto reRequest = [](const std::string& seqNo, const std::string& number) {
    // Both arguments are "000003" for the first re-request: the opens used numbers 1 and 2, so
    // here each re-request's own number matches the number it asks for.
    return std::string(12, ' ') + "QX21" + kOurId + "RECV000020" + std::string(12, ' ') +
           "FIRM0001" + "20" + "0200640" + seqNo + kToday + "143015" + std::string(34, ' ') + "C" +
           kToday + number + std::string(166, ' ');
  };
  // The reply comes first, then one re-request for each gap between the stored maximum 2 and the
  // notice's 5.
  EXPECT_EQ(Received(*core, opens, 3),
            (std::vector<std::string>{Reply(notice, "0210300"), reRequest("000003", "000003"),
                                      reRequest("000004", "000004")}));
  // Rows 1 and 2 were inserted directly and have no account or date; only row 5 carries what the
  // notice brought.
  EXPECT_EQ(Rows("SELECT ORG_SEQNO, MOBANKNO, RECEIVEDATE FROM deposit ORDER BY ORG_SEQNO"),
            (std::vector<std::string>{"000001||", "000002||", "000005|110123456789|20240305"}));
  // The counter now stands at the highest number received, not at the count of stored rows.
  EXPECT_EQ(core->BankList.FindBank("20")->DepositMaxNo, 5);
  core->ShutDown();
}

// The counters of every kind come back with the server, also for a virtual-account bank.
TEST_F(NoticeRoadTest, AfterARestartDuringTheDayTheNextNoticesAskForNothing) {
  const std::vector<std::string> codes = {"0200300", "0200900", "0200400", "0400100"};
  auto first = StartServer();
  std::vector<std::string> batch;
  // Five notices for each of the four codes, 20 in all, numbered 1 to 5 within each code.
  for (int number = 1; number <= 5; ++number) {
    for (const std::string& code : codes) batch.push_back(Notice(code, number, "21", "VAS"));
  }
  Deliver(batch);
  // 2 opens plus one reply for each of the 20 notices gives 22 messages.
  const std::size_t sent = Received(*first, 0, 2 + batch.size()).size();
  ASSERT_EQ(sent, 2 + batch.size());  // the opens and a reply to each notice
  first->ShutDown();

  auto second = StartServer();
  const std::size_t before = network_.received().size();
  // The second server's two opens bring the total to 24.
  ASSERT_EQ(before, sent + 2);
  batch.clear();
  for (const std::string& code : codes) batch.push_back(Notice(code, 6, "21", "VAS"));
  Deliver(batch);

  std::vector<std::string> kinds;
  for (const std::string& message : Received(*second, before, codes.size())) {
    // The 7-byte code at 58 and the 6-byte number at 128; any re-request would add entries and
    // break the comparison.
    kinds.push_back(message.substr(58, 7) + ":" + message.substr(128, 6));
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{"0210300:000006", "0210900:000006", "0210400:000006",
                                             "0410100:000006"}));
  // Each table ends with six rows: five from the first server and the sixth added after the
  // restart.
  for (const char* table : {"deposit", "v_deposit", "draft"}) {
    EXPECT_EQ(Rows(std::string("SELECT COUNT(*), MAX(ORG_SEQNO) FROM ") + table),
              std::vector<std::string>{"6|000006"})
        << table;
  }
  EXPECT_EQ(Rows("SELECT COUNT(*), MAX(BANK_SEQNO) FROM ta_iche_err"),
            std::vector<std::string>{"6|000006"});
  second->ShutDown();
}

TEST_F(NoticeRoadTest, TheSameNoticeDeliveredTwiceLeavesOneRowAndIsAnsweredTwice) {
  auto core = StartServer();
  const std::size_t opens = network_.received().size();
  const std::string notice = Notice("0200300", 1);

  Deliver({notice});
  Deliver({notice});

  // The repeated notice gets the same reply again.
  EXPECT_EQ(Received(*core, opens, 2),
            (std::vector<std::string>{Reply(notice, "0210300"), Reply(notice, "0210300")}));
  // The repeat does not add a second row.
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM deposit"), std::vector<std::string>{"1"});
  core->ShutDown();
}

TEST_F(NoticeRoadTest, TheNetworksOpenAnswerSetsTheBankOpenForTheDay) {
  peers::NetworkAnswering answering(network_, "127.0.0.1", recvPort_);
  auto core = StartServer();

  ASSERT_TRUE(QTest::qWaitFor([&] { return answering.delivered() == 2; }, kWaitMs));
  // The empty receive list shows the server has finished with both answers before the bank states
  // are read.
  ASSERT_TRUE(QTest::qWaitFor([&] { return core->receiveLink().RecvList().empty(); }, kWaitMs));
  EXPECT_EQ(core->BankList.at(0).OpenStat, 'Y');
  EXPECT_EQ(core->BankList.at(1).OpenStat, 'Y');
  EXPECT_EQ(Rows("SELECT BANKID, FIRMID, SENDID, RECVID, RECEIVEDATE, OPENSTAT FROM startcms "
                 "ORDER BY BANKID"),
            (std::vector<std::string>{"20|FIRM0001|KOVO000001|RECV000020|20240305|Y",
                                      "21|FIRM0001|KOVO000001|RECV000021|20240305|Y"}));
  core->ShutDown();
}

TEST_F(NoticeRoadTest, TheVirtualAccountTotalsReplyCountsTheFirmsDepositsOfTheDay) {
  // Only rows 1 to 3 (bank 21, FIRM0001, today) count: GUBUN 11 and 12 give 2 deposits totalling
  // 30000 + 2500 = 32500, and GUBUN 13 gives 1 for 30000; row 4 (another bank and firm) and row 5
  // (the day before) are left out.
  Exec(
      "INSERT INTO deposit (BANKID, FIRMID, DEPOSIT_SENDDATE, ORG_SEQNO, GUBUN, PRICE, INDATE) "
      "VALUES ('21', 'FIRM0001', '20240305', '000001', '11', '0000000030000', '20240305'), "
      "('21', 'FIRM0001', '20240305', '000002', '12', '0000000002500', '20240305'), "
      "('21', 'FIRM0001', '20240305', '000003', '13', '0000000030000', '20240305'), "
      "('20', 'FIRM0002', '20240305', '000004', '11', '0000000000001', '20240305'), "
      "('21', 'FIRM0001', '20240304', '000005', '11', '0000000000001', '20240304')");
  auto core = StartServer();
  const std::size_t opens = network_.received().size();
  protocol::Message request = FromNetwork("0300400", "21", "VAS", "000555");
  request.writeText(120, 16, std::string(kToday) + "GIKWAN01");

  Deliver({request.bytes()});

  const std::string& m = request.bytes();
  // Unlike Reply, bytes 65–84 are rewritten with "000003", today and a time. The request's 31
  // bytes from 89 and the 16-byte date and id from 120 are echoed. The two count and amount pairs
  // follow at 136, then 60 zeros and 64 spaces, for 300 bytes in all.
  const std::string expected =
      m.substr(0, 15) + "2" + m.substr(26, 10) + m.substr(16, 10) + m.substr(36, 22) + "0310400" +
      "000003" + kToday + "143015" + "0000" + m.substr(89, 31) + kToday + "GIKWAN01" + "0000002" +
      "0000000032500" + "0000001" + "0000000030000" + std::string(60, '0') + std::string(64, ' ');
  EXPECT_EQ(Received(*core, opens, 1), std::vector<std::string>{expected});
  core->ShutDown();
}

}  // namespace
}  // namespace kovo::app
