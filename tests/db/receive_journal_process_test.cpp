// The server program as a process: what the network was answered "1111" for survives a kill -9
// before the network closed its connection (the next start processes the journal), and a
// SIGTERM while the network holds its batch open stores the batch before the end banner.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <memory>
#include <string>
#include <vector>

#include "server/logging/server_log.h"
#include "server/protocol/message.h"
#include "tests/peers/upstream_delivery.h"
#include "tests/support/free_ports.h"
#include "tests/support/network_message.h"
#include "tests/support/server_program.h"
#include "tests/support/test_application.h"
#include "tests/support/test_database.h"
#include "tests/support/wait_for.h"

namespace kovo {
namespace {

// Each wait on the child process or its log gives up after this long.
constexpr int kWaitMs = 20000;
// This count appears in the journal and shut-down log texts that the tests expect.
constexpr int kMessages = 10;

// The network's successful answer to general transfer `seqNo` of today.
std::string TransferAnswer(int seqNo, const std::string& today) {
  // A "+" sign is written at offset 164, and the balance 1000 × seqNo at offset 165, 13 wide. For
  // seqNo 3 the stored Remain is "0000000003000", the form AllAnswered builds.
  protocol::Message message = NetworkMessage(
      110100, std::to_string(seqNo), {.recvId = "KOVO01", .sendDate = today, .sendTime = "090000"});
  message.writeText(164, 1, "+");
  message.writeNumber(165, 13, std::to_string(1000 * seqNo));
  return message.bytes();
}

class ReceiveJournalProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The server listens for the network on ports_.at(0), where the test delivers.
    database_.connection().exec(
        "INSERT INTO config (SERVERIP, NORVAID, TRANSPORT, RECVPORT, UP_TRANSPORT) VALUES "
        "('127.0.0.1', 'KOVO01', '20043', '" +
        std::to_string(ports_.at(0)) + "', '0')");
    // Today's rows start as SR_Flag '2'. Answered() picks out only those that became '4'.
    for (int seqNo = 1; seqNo <= kMessages; ++seqNo) {
      database_.connection().exec("INSERT INTO giche (SendDate, SeqNo, SR_Flag, CFMID) VALUES ('" +
                                  today_ + "', " + std::to_string(seqNo) + ", '2', 'kim')");
    }
  }

  std::unique_ptr<QProcess> Start() { return folder_.start(); }
  std::string LogText() const { return folder_.logText(); }

  // The receive port is open once start-up has come that far.
  bool WaitForReceivePort() {
    // The probe connects for at most 200 ms per try and is aborted at once, so it does not keep a
    // connection open.
    return WaitFor(
        [&] {
          QTcpSocket probe;
          probe.connectToHost("127.0.0.1", ports_.at(0));
          const bool open = probe.waitForConnected(200);
          probe.abort();
          return open;
        },
        kWaitMs);
  }

  bool WaitForLog(const std::string& what) {
    return WaitFor([&] { return LogText().find(what) != std::string::npos; }, kWaitMs);
  }

  // Delivers every answer on one connection that stays open; each is answered "1111".
  void DeliverAndHoldOpen(peers::UpstreamDelivery& network) {
    std::vector<std::string> answers;
    for (int seqNo = 1; seqNo <= kMessages; ++seqNo)
      answers.push_back(TransferAnswer(seqNo, today_));
    // All ten answers go as one whole delivery on one connection, which the helper leaves open.
    network.Deliver("127.0.0.1", ports_.at(0),
                    {answers, peers::UpstreamDelivery::Split::kWhole, false});
    // An ASSERT in this void helper only returns from the helper, so the calling test goes on
    // after a failure here.
    ASSERT_TRUE(WaitFor([&] { return network.done(); }, kWaitMs));
    ASSERT_TRUE(network.ok()) << network.problems().front();
    ASSERT_EQ(network.replies(), std::vector<std::string>(kMessages, "1111"));
  }

  // The GICHE rows answered, each "4" with its own balance.
  std::vector<std::string> Answered() {
    return QueryRows(database_.connection(),
                     "SELECT SeqNo, SR_Flag, Remain FROM giche WHERE SR_Flag = '4' ORDER BY SeqNo");
  }

  std::vector<std::string> AllAnswered() const {
    std::vector<std::string> rows;
    for (int seqNo = 1; seqNo <= kMessages; ++seqNo) {
      const std::string remain = std::to_string(1000 * seqNo);
      // The balance is left-padded with zeros to 13 characters, matching the Remain column.
      rows.push_back(std::to_string(seqNo) + "|4|" + std::string(13 - remain.size(), '0') + remain);
    }
    return rows;
  }

  // The comma operator makes the core application before the free ports are chosen. Being the
  // first member, this runs before every other member.
  const std::vector<quint16> ports_ = (TestCoreApplication(), FreePorts(2));
  // The rows and the answers both use this local date, so the answers meet today's rows.
  const std::string today_ = QDate::currentDate().toString("yyyyMMdd").toStdString();
  TestDatabase database_;
  QTemporaryDir lockFolder_;
  // folder_ uses the database settings, the lock file in the temporary folder and the second port,
  // so it is declared after all three.
  ProgramFolder folder_{database_.settings(), lockFolder_.filePath("KovoServer.lock"),
                        ports_.at(1)};
};

TEST_F(ReceiveJournalProcessTest, AKillBeforeTheCloseLosesNothing) {
  auto server = Start();
  ASSERT_TRUE(WaitForReceivePort());
  peers::UpstreamDelivery network;
  DeliverAndHoldOpen(network);
  EXPECT_TRUE(Answered().empty());  // the batch waits for the close

  // QProcess::kill sends SIGKILL, so the server gets no chance to store the open batch.
  server->kill();
  ASSERT_TRUE(server->waitForFinished(kWaitMs));
  // The network's connection closes only after the server has died.
  network.Close();

  auto restarted = Start();
  ASSERT_TRUE(WaitForLog("Receive journal : 10 message(s) received and not processed before"));
  ASSERT_TRUE(WaitFor([&] { return Answered().size() == kMessages; }, kWaitMs));
  EXPECT_EQ(Answered(), AllAnswered());

  // A third start finds nothing left to do.
  restarted->terminate();
  ASSERT_TRUE(restarted->waitForFinished(kWaitMs));
  auto third = Start();
  // The wait counts the start banners. It ends only once the third start has logged "Database
  // connected" after its banner, so that start got past its database connect before it is stopped.
  ASSERT_TRUE(WaitFor(
      [&] {
        const std::string text = LogText();
        std::size_t starts = 0;
        for (auto at = text.find(logging::kStartBanner); at != std::string::npos;
             at = text.find(logging::kStartBanner, at + 1))
          ++starts;
        return starts == 3 && text.find("Database connected", text.rfind(logging::kStartBanner)) !=
                                  std::string::npos;
      },
      kWaitMs));
  third->terminate();
  ASSERT_TRUE(third->waitForFinished(kWaitMs));
  const std::string text = LogText();
  // A second "Receive journal" line, searched for after the first, is not found, so the third
  // start logged none.
  EXPECT_EQ(text.find("Receive journal", text.find("Receive journal") + 1), std::string::npos);
}

TEST_F(ReceiveJournalProcessTest, ASigtermWhileTheBatchIsOpenStoresItBeforeTheEndBanner) {
  auto server = Start();
  ASSERT_TRUE(WaitForReceivePort());
  peers::UpstreamDelivery network;
  DeliverAndHoldOpen(network);

  server->terminate();
  ASSERT_TRUE(server->waitForFinished(kWaitMs));
  EXPECT_EQ(Answered(), AllAnswered());
  const std::string text = LogText();
  const auto processed = text.find("Shut-down : 10 received message(s) processed");
  ASSERT_NE(processed, std::string::npos);
  // The stored batch's line must come before the end banner in the log.
  EXPECT_LT(processed, text.find(logging::kEndBanner));
}

}  // namespace
}  // namespace kovo
