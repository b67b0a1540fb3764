// The road of a general transfer through the running server, over loopback: a client program
// asks through the object service for its approved GICHE rows to go, the send link delivers
// them to the network peer, which acknowledges; the network delivers the answers, the rows take
// them, and the approving user's client is told. The same road with the network peer in its
// answering mode, which answers the open and the transfer itself. And what a shut-down leaves
// of queued work.

#include <gtest/gtest.h>

#include <QTest>
#include <string>
#include <vector>

#include "platform/text.h"
#include "server/app/headless_screen.h"
#include "server/app/server_core.h"
#include "server/app/server_object_work.h"
#include "server/object/object_service.h"
#include "server/protocol/message.h"
#include "tests/db/road_fixture.h"
#include "tests/peers/client_peer.h"
#include "tests/peers/network_answering.h"
#include "tests/peers/upstream_delivery.h"

namespace kovo::app {
namespace {

class TransferRoadTest : public RoadFixture {
 protected:
  void SetUp() override {
    SetUpServer();
    for (const char* seqNo : {"1", "2"}) InsertGiche(seqNo);
  }

  // A transfer approved by USER01, waiting to be sent today.
  void InsertGiche(const std::string& seqNo) { Insert("giche", GicheTransferRow(seqNo)); }

  std::string Giche(int seqNo, const std::string& columns) {
    return RowOf("giche", seqNo, columns);
  }
};

TEST_F(TransferRoadTest, ApprovedTransfersGoOutComeBackAnsweredAndTheApproverIsTold) {
  ServerCore core;
  HeadlessScreen screen(core);
  screen.Start();
  ASSERT_TRUE(core.running()) << (dialogs_.texts().empty() ? "" : dialogs_.texts()[0]);
  ServerObjectWork work(core);
  object::ObjectService service(work, core.log());
  ASSERT_TRUE(service.Start(QHostAddress::LocalHost, 0));

  peers::ClientPeer approver;
  approver.ConnectTo("127.0.0.1", clientPort_);
  ASSERT_TRUE(QTest::qWaitFor([&] { return approver.connected(); }, kWaitMs));
  approver.Login("USER01", '0');
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return core.clientLink().IsUserConnected("USER01"); }, kWaitMs));

  // The client program hands its approved range to the server.
  const int sent =
      WithObjectClient(service.port(), service.token(), [](object::ObjectClient& client) {
        return client.cms_senddesc("0100100", "USER01", "1", "2", "");
      });
  EXPECT_EQ(sent, 1);

  // Each message goes out on its own connection and is acknowledged: the rows become '2'.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return Giche(1, "sr_flag") == "2" && Giche(2, "sr_flag") == "2"; }, kWaitMs))
      << Giche(1, "sr_flag") << Giche(2, "sr_flag");
  const std::vector<std::string> received = network_.receivedBytes();
  ASSERT_EQ(received.size(), 2u);
  for (std::size_t i = 0; i < received.size(); ++i) {
    EXPECT_EQ(received[i].size(), 300u);
    EXPECT_EQ(received[i].substr(58, 7), "0100100");
    EXPECT_EQ(received[i].substr(65, 6), "00000" + std::to_string(i + 1));
    EXPECT_EQ(received[i].substr(71, 8), kToday);
  }
  EXPECT_EQ(network_.connections().size(), 2u);
  EXPECT_EQ(core.sendLink().SentCount(), 2);
  EXPECT_TRUE(core.sendQueue().empty());

  // The network delivers both answers on one connection and closes it.
  peers::UpstreamDelivery delivery;
  delivery.Deliver("127.0.0.1", recvPort_,
                   {{TransferAnswer("1", "0000", "0000001234567", "  0000500"),
                     TransferAnswer("2", "0133", "0000000000100", "  0000000")}});
  ASSERT_TRUE(QTest::qWaitFor([&] { return delivery.done(); }, kWaitMs));
  EXPECT_TRUE(delivery.ok()) << (delivery.problems().empty() ? "" : delivery.problems()[0]);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !approver.notices().empty(); }, kWaitMs));

  const std::string columns = "sr_flag, ErrCode, Sign, Remain, Fee, ReceiveDate, ReceiveTime";
  EXPECT_EQ(Giche(1, columns), "4|0000|+|0000001234567|0000500|20240305|143015");
  EXPECT_EQ(Giche(2, columns), "4|0133|+|0000000000100|0000000|20240305|143015");
  // Two answers for one approver make one notice: STX "Q", the code, the id in 10, ETX.
  QTest::qWait(50);
  ASSERT_EQ(approver.notices().size(), 1u);
  EXPECT_TRUE(approver.hasFrame("\x02Q0110100USER01    \x03"));
  EXPECT_EQ(core.receiveLink().RecvCount(), 2);
  EXPECT_TRUE(core.receiveLink().RecvList().empty());
  EXPECT_TRUE(core.clientLink().clientAlertList().empty());

  service.Stop();
  core.ShutDown();
}

// The peer acknowledges start-up's business open and the transfer, then delivers each answer
// on a connection of its own; the server takes both with "1111" and stores the transfer's.
TEST_F(TransferRoadTest, TheAnsweringPeerAnswersTheOpenAndTheTransferAndTheRowTakesIt) {
  Exec(
      "INSERT INTO bank (BANKID, BankName, FIRMID, RECVID, TR_GUBUNCODE) VALUES "
      "('20', 'WOORI', 'FIRM0001', 'RECV000020', 'N')");
  peers::NetworkAnswering answering(network_, "127.0.0.1", recvPort_);
  std::vector<std::string> answers;
  std::string problems;
  QObject::connect(&answering, &peers::NetworkAnswering::answerDelivered,
                   [&](const QByteArray& answer, const QString& problem) {
                     answers.push_back(answer.toStdString());
                     problems += problem.toStdString();
                   });
  ServerCore core;
  HeadlessScreen screen(core);
  screen.Start();
  ASSERT_TRUE(core.running());

  // The open answer: the open as sent, ids exchanged, send flag '2', 0810100, "0000".
  ASSERT_TRUE(QTest::qWaitFor([&] { return answers.size() == 1; }, kWaitMs));
  ASSERT_EQ(network_.received().size(), 1u);
  const std::string open = network_.received()[0].bytes;
  ASSERT_EQ(open.substr(56, 9), "200800100");
  EXPECT_EQ(answers[0], open.substr(0, 15) + "2RECV000020KOVO000001" + open.substr(36, 22) +
                            "0810100" + open.substr(65, 20) + "0000" + open.substr(89));

  // The transfer (a collection within the bank: no fee) is acknowledged, answered and stored.
  ASSERT_TRUE(core.CreatSendData({"0100100", "USER01", "1", "1", ""}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return answers.size() == 2; }, kWaitMs));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Giche(1, "sr_flag") == "4"; }, kWaitMs))
      << Giche(1, "sr_flag");
  EXPECT_EQ(answers[1].substr(56, 15), "200110100000001");
  EXPECT_EQ(Giche(1, "sr_flag, ErrCode, Sign, Remain, Fee, ReceiveDate, ReceiveTime"),
            "4|0000|+|0000100050000|000000000|20240305|143015");
  EXPECT_EQ(Giche(2, "sr_flag"), "1");
  EXPECT_EQ(problems, "");
  EXPECT_EQ(answering.delivered(), 2);
  EXPECT_EQ(core.receiveLink().RecvCount(), 2);
  core.ShutDown();
}

TEST_F(TransferRoadTest, ShutDownDropsQueuedMessagesAndTheirRowsStayWaiting) {
  WriteConfigIni("60000");  // nothing goes out before the close
  ServerCore core;
  HeadlessScreen screen(core);
  screen.Start();
  ASSERT_TRUE(core.running());
  ASSERT_TRUE(core.CreatSendData({"0100100", "USER01", "1", "2", ""}));
  ASSERT_EQ(core.sendQueue().size(), 2u);
  ASSERT_TRUE(core.sendLink().SendTimerActive());

  core.ShutDown();
  EXPECT_TRUE(core.sendQueue().empty());
  EXPECT_FALSE(core.sendLink().SendTimerActive());
  QTest::qWait(100);
  EXPECT_TRUE(network_.received().empty());
  EXPECT_EQ(Giche(1, "sr_flag"), "1");
  EXPECT_EQ(Giche(2, "sr_flag"), "1");
  // Nothing more is built once the server is down; the rows wait for the next run.
  EXPECT_FALSE(core.CreatSendData({"0100100", "USER01", "1", "2", ""}));
  EXPECT_TRUE(core.sendQueue().empty());
}

TEST_F(TransferRoadTest, ObjectCallsWorkOnTheRunningServerOnly) {
  Exec(
      "INSERT INTO bank (BANKID, BankName, FIRMID, RECVID, TR_GUBUNCODE) VALUES "
      "('20', 'WOORI', 'FIRM0001', 'RECV000020', 'N'), "
      "('20', 'WOORI', 'FIRM0002', 'RECV000021', 'N')");
  WriteConfigIni("60000");
  ServerCore core;
  ServerObjectWork work(core);
  EXPECT_FALSE(work.CreatSendData({"0100100", "USER01", "1", "2", ""}));  // not started yet
  HeadlessScreen screen(core);
  screen.Start();
  ASSERT_TRUE(core.running());
  core.sendQueue().Clear();  // the start-up's open messages
  core.BankList.at(1).OpenStat = 'E';

  EXPECT_EQ(work.BankOpenState("20", "FIRM0002"), 'E');
  EXPECT_EQ(work.BankOpenState("20", "FIRM0003"), std::nullopt);
  work.OpenBank("20", "FIRM0002");
  ASSERT_EQ(core.sendQueue().size(), 1u);
  EXPECT_EQ(core.sendQueue().at(0).bytes().substr(26, 10), "RECV000021");
  EXPECT_EQ(core.sendQueue().at(0).bytes().substr(56, 9), "200800100");
  work.OpenAllBanks();
  EXPECT_EQ(core.sendQueue().size(), 3u);
  core.settings().gbCommMsg = "NOTICE";
  core.settings().gbSmsID = "SMS01";
  EXPECT_EQ(work.CommonNotice(), "NOTICE");
  EXPECT_EQ(work.SmsId(), "SMS01");

  core.ShutDown();
  EXPECT_EQ(work.BankOpenState("20", "FIRM0001"), std::nullopt);
  work.OpenAllBanks();
  work.OpenBank("20", "FIRM0001");
  EXPECT_TRUE(core.sendQueue().empty());
  EXPECT_FALSE(core.database().Mydb1().connected());  // the open command did not reconnect
}

}  // namespace
}  // namespace kovo::app
