// The server program under the limits an installation may set on it. A file-size limit (ulimit
// -f) that its journal and log reach: the server lives on, what it cannot keep is not answered
// "1111", and once there is room the network's next delivery is taken.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDate>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "server/protocol/message.h"
#include "tests/peers/network_answering.h"
#include "tests/peers/upstream_delivery.h"
#include "tests/peers/upstream_peer.h"
#include "tests/support/free_ports.h"
#include "tests/support/server_program.h"
#include "tests/support/test_application.h"
#include "tests/support/test_database.h"
#include "tests/support/wait_for.h"

namespace kovo {
namespace {

constexpr int kWaitMs = 20000;
constexpr const char* kOurId = "KOVO000001";
constexpr rlim_t kFileSizeLimit = 64 * 1024;

// In the child before exec: files cannot grow past the limit, and SIGXFSZ has the default
// action it has under a shell's ulimit (the test process may ignore it).
void LimitFileSize() {
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = kFileSizeLimit;  // the hard limit stays, so the test can lift it again
  ::setrlimit(RLIMIT_FSIZE, &limit);
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  ::sigaction(SIGXFSZ, &byDefault, nullptr);
}

class ProcessLimitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(network_.Listen(upstreamPort_));
    Exec(
        "INSERT INTO config (SERVERIP, NORVAID, TRANSPORT, RECVPORT, TRANSTIME, RECVTIME, OPT, "
        "UP_TRANSPORT) VALUES ('127.0.0.1', '" +
        std::string(kOurId) + "', '" + std::to_string(upstreamPort_) + "', '" +
        std::to_string(recvPort_) + "', '000000', '000000', 'KOVO', '" +
        std::to_string(clientPort_) + "')");
    Exec(
        "INSERT INTO bank (BANKID, BankName, FIRMID, RECVID, TR_GUBUNCODE) VALUES "
        "('20', 'WOORI', 'FIRM0001', 'RECV000020', 'N')");
  }

  void Exec(const std::string& sql) { database_.connection().exec(sql); }
  std::string Count(const std::string& sql) { return QueryRows(database_.connection(), sql)[0]; }

  bool WaitForPort(quint16 port) {
    return WaitFor(
        [&] {
          QTcpSocket probe;
          probe.connectToHost("127.0.0.1", port);
          const bool open = probe.waitForConnected(200);
          probe.abort();
          return open;
        },
        kWaitMs);
  }

  // Deposit notice `number` of today, with a message number of the network's own.
  std::string Notice(int number) const {
    protocol::Message message;
    message.setService("QX2");
    message.setSendFlag('1');
    message.setSendId("NORVA");
    message.setRecvId(kOurId);
    message.setFirmId("FIRM0001");
    message.setBankId("20");
    message.writeText(58, 7, "0200300");
    message.setSeqNo(std::to_string(700000 + number));
    message.setSendDate(today_);
    message.setSendTime("090000");
    message.setResponseCode("0000");
    message.writeText(120, 8, today_);
    message.writeNumber(128, 6, std::to_string(number));
    message.writeText(134, 15, "110123456789");
    return message.bytes();
  }

  std::vector<std::string> Notices(int from, int to) const {
    std::vector<std::string> notices;
    for (int number = from; number <= to; ++number) notices.push_back(Notice(number));
    return notices;
  }

  // Delivers notices `from`..`to` as one batch and waits for its end; its replies.
  std::vector<std::string> Deliver(int from, int to, bool* closedByServer = nullptr) {
    peers::UpstreamDelivery delivery;
    delivery.Deliver("127.0.0.1", recvPort_, {Notices(from, to)});
    EXPECT_TRUE(WaitFor([&] { return delivery.done(); }, kWaitMs));
    if (closedByServer != nullptr) *closedByServer = delivery.closed() && !delivery.ok();
    return delivery.replies();
  }

  const std::vector<quint16> ports_ = (TestCoreApplication(), FreePorts(4));
  const quint16 recvPort_ = ports_.at(0);
  const quint16 objectPort_ = ports_.at(1);
  const quint16 upstreamPort_ = ports_.at(2);
  const quint16 clientPort_ = ports_.at(3);
  const std::string today_ = QDate::currentDate().toString("yyyyMMdd").toStdString();
  TestDatabase database_;
  QTemporaryDir lockFolder_;
  ProgramFolder folder_{database_.settings(), lockFolder_.filePath("KovoServer.lock"), objectPort_};
  peers::UpstreamPeer network_;
  peers::NetworkAnswering answering_{network_, "127.0.0.1", recvPort_};
};

// Batches of twenty notices until the journal is full: the server is still there, the refused
// batch got no "1111" and its connection was closed, every answered notice is stored; with the
// limit lifted the network's second delivery is taken and the kept log lines reach the file.
TEST_F(ProcessLimitsTest, AFileSizeLimitFailsWritesAndNeverEndsTheServer) {
  auto server = folder_.start({}, {}, LimitFileSize);
  ASSERT_TRUE(WaitForPort(recvPort_)) << folder_.logText();
  ASSERT_TRUE(WaitFor([&] { return answering_.delivered() == 1; }, kWaitMs));  // the open

  constexpr int kBatch = 20;
  int stored = 0;
  int refusedFrom = 0;
  for (int batch = 0; batch < 30 && refusedFrom == 0; ++batch) {
    const int from = batch * kBatch + 1;
    bool closedByServer = false;
    const std::vector<std::string> replies = Deliver(from, from + kBatch - 1, &closedByServer);
    ASSERT_EQ(server->state(), QProcess::Running)
        << "exit status " << server->exitStatus() << ", code " << server->exitCode();
    if (replies.empty()) {
      EXPECT_TRUE(closedByServer);
      refusedFrom = from;
    } else {
      ASSERT_EQ(replies, std::vector<std::string>(kBatch, "1111"));
      stored += kBatch;
      ASSERT_TRUE(
          WaitFor([&] { return Count("SELECT COUNT(*) FROM deposit") == std::to_string(stored); },
                  kWaitMs));
    }
  }
  ASSERT_NE(refusedFrom, 0) << "the journal never reached the limit";
  QTest::qWait(200);  // the server would store what it took within this
  EXPECT_EQ(Count("SELECT COUNT(*) FROM deposit"), std::to_string(stored));

  // Room again (the limit of the running process is lifted): the delivery is taken.
  const auto pid = static_cast<pid_t>(server->processId());
  rlimit lifted{};
  ASSERT_EQ(::prlimit(pid, RLIMIT_FSIZE, nullptr, &lifted), 0);
  lifted.rlim_cur = lifted.rlim_max;
  ASSERT_EQ(::prlimit(pid, RLIMIT_FSIZE, &lifted, nullptr), 0);
  EXPECT_EQ(Deliver(refusedFrom, refusedFrom + kBatch - 1),
            std::vector<std::string>(kBatch, "1111"));
  EXPECT_TRUE(WaitFor(
      [&] { return Count("SELECT COUNT(*) FROM deposit") == std::to_string(stored + kBatch); },
      kWaitMs));
  EXPECT_TRUE(folder_.waitForCount("Receive journal write failed, message not acknowledged", 1))
      << folder_.logText().substr(0, 2000);

  server->terminate();
  ASSERT_TRUE(server->waitForFinished(kWaitMs));
  EXPECT_EQ(server->exitStatus(), QProcess::NormalExit);
}

}  // namespace
}  // namespace kovo
