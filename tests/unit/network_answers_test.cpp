// The upstream peer's answers to the server's requests: which requests are answered, the bytes
// of each answer, the balances it reports; and an answering network whose answers cannot be
// delivered.

#include "tests/peers/network_answers.h"

#include <gtest/gtest.h>

#include <QTcpSocket>
#include <QTest>
#include <string>
#include <vector>

#include "server/protocol/message.h"
#include "tests/peers/network_answering.h"
#include "tests/peers/upstream_peer.h"
#include "tests/support/free_ports.h"
#include "tests/support/test_application.h"

namespace kovo::peers {
namespace {

struct Transfer {
  std::string code = "0100100";
  std::string account = "11122233344";
  std::string gubun = "30";
  std::string price = "50000";
  std::string transBank = "20";
};

// A request as the server builds it: the header of a row, a body with the transfer's fields
// and text in the parts the answer keeps.
std::string Request(const Transfer& transfer) {
  protocol::Message message;
  message.setService("QX2");
  message.setSendFlag('1');
  message.setSendId("KOVODEMO01");
  message.setRecvId("NORVA00020");
  message.setFirmId("DEMOFIRM");
  message.setBankId("20");
  message.writeText(58, 7, transfer.code);
  message.setSeqNo("7");
  message.setSendDate("20240305");
  message.setSendTime("093000");
  message.setCommonArea("COMMON");
  message.writeText(120, 15, transfer.account);
  message.writeText(135, 8, "PASSWORD");
  message.writeText(149, 2, transfer.gubun);
  message.writeNumber(151, 13, transfer.price);
  message.writeText(178, 2, transfer.transBank);
  message.writeText(180, 15, "55566677788");
  message.writeText(195, 9, "0");
  message.writeText(204, 16, "CMS0001");
  message.writeText(264, 36, "DUMMY");
  return message.bytes();
}

// `request` with the header changes every answer makes: ids exchanged, send flag '2', the
// answer code and response "0000".
std::string Replied(std::string request, const std::string& answerCode) {
  const std::string sendId = request.substr(16, 10);
  request.replace(16, 10, request.substr(26, 10));
  request.replace(26, 10, sendId);
  request[15] = '2';
  request.replace(58, 7, answerCode);
  request.replace(85, 4, "0000");
  return request;
}

// The transfer answer expected for `request`: sign, balance and fee in the body.
std::string TransferAnswer(const std::string& request, const std::string& answerCode,
                           const std::string& signAndRemain, const std::string& fee) {
  std::string answer = Replied(request, answerCode);
  answer.replace(164, 14, signAndRemain);
  answer.replace(195, 9, fee);
  return answer;
}

TEST(NetworkAnswersTest, BusinessOpenAndCloseAreAnsweredByTheReplyRule) {
  const struct Case {
    int code;
    const char* answerCode;
  } cases[] = {{800100, "0810100"}, {800300, "0810300"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    protocol::Message request;
    request.setService("QX2");
    request.setSendFlag('1');
    request.setSendId("KOVODEMO01");
    request.setRecvId("NORVA00020");
    request.setFirmId("DEMOFIRM");
    request.setBankId("20");
    request.setMessageCode(c.code);
    request.setSeqNo("1");
    request.setSendDate("20240305");
    request.setSendTime("093001");
    NetworkAnswers answers;
    const auto answer = answers.AnswerTo(request.bytes());
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, Replied(request.bytes(), c.answerCode));
    EXPECT_EQ(answer->substr(0, 120), "            QX22NORVA00020KOVODEMO01            DEMOFIRM20" +
                                          std::string(c.answerCode) + "000001202403050930010000" +
                                          std::string(31, ' '));
  }
}

TEST(NetworkAnswersTest, TransfersAreAnsweredWithTheBalanceOfTheirAccountAndTheirFee) {
  struct Case {
    const char* what;
    Transfer transfer;
    std::string answerCode;
    std::string signAndRemain;
    std::string fee;
  };
  // One answers object for the whole table: balances carry from row to row.
  const Case cases[] = {
      {"payment within the bank", {}, "0110100", "+0000099950000", "000000000"},
      {"payment to another bank",
       {.code = "0101100", .transBank = "04"},
       "0111100",
       "+0000099899500",
       "000000500"},
      {"collection", {.gubun = "20", .price = "1000000"}, "0110100", "+0000100899500", "000000000"},
      {"another account opens anew",
       {.account = "99988877766"},
       "0110100",
       "+0000099950000",
       "000000000"},
      {"a payment beyond the balance",
       {.price = "100950000"},
       "0110100",
       "-0000000050500",
       "000000000"},
      {"a price that is no number moves nothing",
       {.account = "99988877766", .price = "12X"},
       "0110100",
       "+0000099950000",
       "000000000"},
  };
  NetworkAnswers answers;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string request = Request(c.transfer);
    const auto answer = answers.AnswerTo(request);
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, TransferAnswer(request, c.answerCode, c.signAndRemain, c.fee));
  }
}

TEST(NetworkAnswersTest, OtherMessagesHaveNoAnswer) {
  NetworkAnswers answers;
  const std::string transfer = Request({});
  for (const char* code : {"0600300", "0801100", "0810100", "0110100", "0102100", "0000000"}) {
    SCOPED_TRACE(code);
    std::string request = transfer;
    request.replace(58, 7, code);
    EXPECT_FALSE(answers.AnswerTo(request));
  }
  EXPECT_FALSE(answers.AnswerTo(transfer.substr(0, 299)));
  EXPECT_FALSE(answers.AnswerTo(transfer + " "));
}

// Nothing listens on the receive port: each answer is reported as not delivered, and the
// second is still tried after the first.
TEST(NetworkAnsweringTest, UndeliverableAnswersAreReportedOneAfterTheOther) {
  TestCoreApplication();
  const std::vector<quint16> ports = FreePorts(1);
  ASSERT_EQ(ports.size(), 1u);
  UpstreamPeer network;
  ASSERT_TRUE(network.Listen());
  NetworkAnswering answering(network, "127.0.0.1", ports[0]);
  std::vector<QString> problems;
  QObject::connect(&answering, &NetworkAnswering::answerDelivered,
                   [&](const QByteArray&, const QString& problem) { problems.push_back(problem); });

  for (const char* code : {"0100100", "0600300", "0101100"}) {
    QTcpSocket server;
    server.connectToHost("127.0.0.1", network.port());
    ASSERT_TRUE(server.waitForConnected(5000));
    std::string request = Request({});
    request.replace(58, 7, code);
    server.write(request.data(), static_cast<qint64>(request.size()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.bytesAvailable() >= 22; }, 5000));
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return answering.idle() && problems.size() == 2; }, 10000));
  EXPECT_EQ(answering.failed(), 2);
  EXPECT_EQ(answering.delivered(), 0);
  for (const QString& problem : problems) EXPECT_FALSE(problem.isEmpty());
}

}  // namespace
}  // namespace kovo::peers
