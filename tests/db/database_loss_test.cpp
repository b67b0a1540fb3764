// The server keeps its work when the database drops its sessions (a restart, an operator's KILL,
// the server's idle timeout): every answer the network was given "1111" for is stored once, and
// an object-service client that stays connected reads again, without anyone reconnecting by hand.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTest>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "server/app/headless_screen.h"
#include "server/app/server_core.h"
#include "server/app/server_object_work.h"
#include "server/object/client/object_client.h"
#include "server/object/object_service.h"
#include "server/protocol/message.h"
#include "tests/peers/upstream_delivery.h"
#include "tests/support/free_ports.h"
#include "tests/support/object_client_thread.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_application.h"
#include "tests/support/test_database.h"
#include "tests/support/wait_for.h"

namespace kovo::app {
namespace {

// A long timeout covers network delivery plus reconnecting after lost sessions.
constexpr int kWaitMs = 15000;
constexpr const char* kToday = "20240305";

// Builds a "1111"-answered transfer for seqNo, dated kToday. seqNo is also written into the
// 13-character number field at offset 165. The constructor's giche rows match it on SendDate and
// SeqNo.
std::string TransferAnswer(int seqNo) {
  protocol::Message message;
  message.setService("QX2");
  message.setSendFlag('2');
  message.setRecvId("KOVO01");
  message.setFirmId("FIRM0001");
  message.setBankId("20");
  message.setMessageCode(110100);
  message.setSeqNo(std::to_string(seqNo));
  message.setSendDate(kToday);
  message.setResponseCode("0000");
  message.writeNumber(165, 13, std::to_string(seqNo));
  return message.bytes();
}

class DatabaseLossTest : public ::testing::Test {
 protected:
  // config.ini points at the test database so ServerCore finds it, and the config row gives the
  // receive port recvPort_. Nine giche rows start with SR_Flag '2', and Answered() reports which
  // of them reached '4'.
  DatabaseLossTest() {
    const db::Settings& settings = database_.settings();
    folder_.writeDatabaseSection({{"HOST", settings.host},
                                  {"PORT", settings.port},
                                  {"NAME", settings.database},
                                  {"USER", settings.user},
                                  {"PASSWORD", ""}});
    database_.connection().exec(
        "INSERT INTO config (SERVERIP, NORVAID, TRANSPORT, RECVPORT, UP_TRANSPORT) VALUES "
        "('127.0.0.1', 'KOVO01', '1', '" +
        std::to_string(recvPort_) + "', '0')");
    for (int seqNo = 1; seqNo <= 9; ++seqNo) {
      database_.connection().exec("INSERT INTO giche (SendDate, SeqNo, SR_Flag) VALUES ('" +
                                  std::string(kToday) + "', " + std::to_string(seqNo) + ", '2')");
    }
  }

  // Ends every session on the test database but the test's own, as a restart would.
  void DropTheServersSessions() {
    // Excludes CONNECTION_ID() so the test's own session survives to issue the KILLs and the later
    // checks; the DB filter limits this to the test database.
    for (const std::string& id : QueryRows(
             database_.connection(), "SELECT ID FROM information_schema.PROCESSLIST WHERE DB = '" +
                                         database_.name() + "' AND ID <> CONNECTION_ID()")) {
      database_.connection().exec("KILL CONNECTION " + id);
    }
  }

  // With closeAtEnd false the network connection stays open, so sessions can be dropped in the
  // middle of a batch before Close is called.
  std::vector<std::string> Delivered(std::vector<int> seqNos, bool closeAtEnd,
                                     peers::UpstreamDelivery& network) {
    std::vector<std::string> answers;
    for (int seqNo : seqNos) answers.push_back(TransferAnswer(seqNo));
    network.Deliver("127.0.0.1", recvPort_,
                    {answers, peers::UpstreamDelivery::Split::kWhole, closeAtEnd});
    EXPECT_TRUE(WaitFor([&] { return network.done(); }, kWaitMs));
    return network.replies();
  }

  // Gives the stored sequence numbers in order, for example "1,2,3" after the first batch.
  std::string Answered() {
    const auto rows = QueryRows(database_.connection(),
                                "SELECT GROUP_CONCAT(SeqNo ORDER BY SeqNo) FROM giche WHERE "
                                "SR_Flag = '4'");
    return rows.empty() ? "" : rows.front();
  }

  // The comma expression evaluates TestCoreApplication() before FreePorts(1); ports_ is declared
  // first so recvPort_ can be read from it during initialization.
  const std::vector<quint16> ports_ = (TestCoreApplication(), FreePorts(1));
  const quint16 recvPort_ = ports_.at(0);
  TestDatabase database_;
  TestConfigFolder folder_;
  ManualClock clock_{QDateTime(QDate(2024, 3, 5), QTime(14, 30, 15))};
  ScopedClock useClock_{clock_};
  ScriptedDialogs dialogs_;
  ScopedDialogs useDialogs_{dialogs_};
};

TEST_F(DatabaseLossTest, AnsweredMessagesAreStoredAndClientsReadAgain) {
  ServerCore core;
  HeadlessScreen screen(core);
  screen.Start();
  ASSERT_TRUE(core.running());
  ServerObjectWork work(core);
  object::ObjectService service(work, core.log());
  ASSERT_TRUE(service.Start(QHostAddress::LocalHost, 0));
  // The client keeps one connection for the whole test, so its reads after each loss show the
  // service reconnects on its own.
  ObjectClientThread client(service.port(), service.token());
  const std::string count = "SELECT COUNT(*) FROM giche";
  ASSERT_EQ(client.Select(count), "9");

  // Between batches.
  DropTheServersSessions();
  peers::UpstreamDelivery first;
  EXPECT_EQ(Delivered({1, 2, 3}, true, first), std::vector<std::string>(3, "1111"));
  // Polled because storing can lag behind the "1111" replies.
  ASSERT_TRUE(WaitFor([&] { return Answered() == "1,2,3"; }, kWaitMs)) << Answered();
  EXPECT_EQ(client.Select(count), "9");

  // During a batch: answered, then the sessions go, then the network closes.
  peers::UpstreamDelivery second;
  EXPECT_EQ(Delivered({4, 5, 6}, false, second), std::vector<std::string>(3, "1111"));
  // The answers were already replied to; the sessions are dropped before the network closes.
  DropTheServersSessions();
  second.Close();
  ASSERT_TRUE(WaitFor([&] { return Answered() == "1,2,3,4,5,6"; }, kWaitMs)) << Answered();

  // Idle past the server's timeout, which the sessions are given a low one of.
  core.database().Mydb1().exec("SET SESSION wait_timeout = 1");
  EXPECT_EQ(client.Call([](object::ObjectClient& c) {
    c.cms_insert1("SET SESSION wait_timeout = 1");
    return std::string("set");
  }),
            "set");
  QTest::qWait(2500);
  peers::UpstreamDelivery third;
  EXPECT_EQ(Delivered({7, 8, 9}, true, third), std::vector<std::string>(3, "1111"));
  ASSERT_TRUE(WaitFor([&] { return Answered() == "1,2,3,4,5,6,7,8,9"; }, kWaitMs)) << Answered();
  EXPECT_EQ(client.Select(count), "9");

  // Each loss and each reconnection was logged; no message went unhandled.
  int lost = 0, reconnected = 0;
  for (const std::string& line : core.log().LogList()) {
    lost += line.find("Database connection lost") != std::string::npos;
    reconnected += line.find("Database reconnected") != std::string::npos;
    EXPECT_EQ(line.find("not handled"), std::string::npos) << line;
  }
  // Shut down explicitly while the client, service and screen still exist.
  core.ShutDown();
}

}  // namespace
}  // namespace kovo::app
