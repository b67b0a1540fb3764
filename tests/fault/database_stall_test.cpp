// Another program of the company holds a transfer's row for a minute while the network delivers
// its answer. The server program keeps serving meanwhile (new receive connections are answered
// "1111" and client logins are answered within seconds, while the lock lasts), the answers
// behind the first wait in order, and once the row is free all are stored, each once, within
// seconds; the log names the lock wait (1205) and no message ends up not handled.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/ini.h"
#include "server/object/client/object_client.h"
#include "server/object/client/server_locator.h"
#include "tests/fault/program_fixture.h"
#include "tests/peers/link_probes.h"
#include "tests/support/network_message.h"

namespace kovo {
namespace {

constexpr int kLockMs = 60000;
constexpr int kServedWithinMs = 5000;
constexpr int kStoredWithinMs = 15000;

class DatabaseStallTest : public ProgramFixture {
 protected:
  // The network's answer to general transfer `seqNo` of today.
  std::string TransferAnswer(int seqNo) const {
    return NetworkMessage(110100, std::to_string(seqNo), {.sendDate = today_}).bytes();
  }

  std::string Flags() {
    return Count(
        "SELECT GROUP_CONCAT(SR_Flag ORDER BY SeqNo SEPARATOR '') FROM giche WHERE SendDate = '" +
        today_ + "'");
  }

  qint64 DeliveredWithin(const std::string& message) {
    return peers::DeliveredWithin(recvPort_, message, kWaitMs);
  }
  qint64 LoginWithin(const std::string& userId) {
    return peers::LoginWithin(clientPort_, userId, kWaitMs);
  }
};

TEST_F(DatabaseStallTest, ARowHeldAMinuteNeitherStopsTheLinksNorCostsAnAnswer) {
  IniFile(folder_.path().toStdString() + "/config.ini")
      .writeString("LIMITS", "DB_LOCK_WAIT_TIME", "2");
  Exec("INSERT INTO giche (SendDate, SeqNo, SR_Flag, CFMID) SELECT '" + today_ +
       "', seq, '2', 'USER01' FROM seq_1_to_3");
  // Every answer stored leaves a row here: one per transfer shows it was stored once.
  Exec("CREATE TABLE answered (id INT AUTO_INCREMENT PRIMARY KEY, SeqNo INT NOT NULL)");
  Exec(
      "CREATE TRIGGER giche_answered AFTER UPDATE ON giche FOR EACH ROW "
      "INSERT INTO answered (SeqNo) VALUES (NEW.SeqNo)");

  auto server = folder_.start();
  ASSERT_TRUE(WaitForReceivePort()) << folder_.logText();
  ASSERT_TRUE(WaitFor([&] { return answering_.delivered() == 1; }, kWaitMs));  // the open

  db::Connection holder(database_.settings());
  holder.setReconnect(false);
  holder.connect();
  holder.exec("START TRANSACTION");
  holder.exec("SELECT * FROM giche WHERE SendDate = '" + today_ + "' AND SeqNo = 1 FOR UPDATE");
  QElapsedTimer held;
  held.start();

  EXPECT_GE(DeliveredWithin(TransferAnswer(1)), 0);
  ASSERT_TRUE(folder_.waitForCount("1205 Lock wait timeout exceeded", 1)) << folder_.logText();

  // While the row is held: soon after the first wait ran out, and late in the minute, when the
  // server tries again only now and then. Each brings the answer to another transfer.
  const struct Probe {
    int atMs;
    int seqNo;
  } probes[] = {{0, 2}, {kLockMs - 15000, 3}};
  for (const Probe& probe : probes) {
    SCOPED_TRACE(probe.atMs);
    QTest::qWait(static_cast<int>(std::max<qint64>(0, probe.atMs - held.elapsed())));
    const qint64 delivered = DeliveredWithin(TransferAnswer(probe.seqNo));
    EXPECT_GE(delivered, 0);
    EXPECT_LT(delivered, kServedWithinMs);
    const qint64 login = LoginWithin("USER0" + std::to_string(probe.seqNo));
    EXPECT_GE(login, 0);
    EXPECT_LT(login, kServedWithinMs);
  }
  // The later answers wait behind the first: none is stored while the row is held.
  EXPECT_EQ(Flags(), "222");
  ASSERT_LT(held.elapsed(), kLockMs) << "the probes took the whole minute";

  QTest::qWait(static_cast<int>(kLockMs - held.elapsed()));
  holder.exec("COMMIT");
  QElapsedTimer freed;
  freed.start();
  ASSERT_TRUE(WaitFor([&] { return Flags() == "444"; }, kWaitMs * 2)) << Flags();
  EXPECT_LT(freed.elapsed(), kStoredWithinMs);
  // Each once, in the order the network sent them; no try that met the lock stored anything.
  QTest::qWait(500);
  EXPECT_EQ(Count("SELECT GROUP_CONCAT(SeqNo ORDER BY id) FROM answered"), "1,2,3");

  server->terminate();
  ASSERT_TRUE(server->waitForFinished(kWaitMs));
  const std::string log = folder_.logText();
  EXPECT_NE(log.find("ProcessRecvList stopped, database error during 0110100 000001 : 1205 Lock "
                     "wait timeout exceeded"),
            std::string::npos);
  const auto unhandled = log.find("not handled");
  EXPECT_EQ(unhandled, std::string::npos)
      << log.substr(unhandled == std::string::npos ? 0 : unhandled, 400);
}

// Tables held by another program while clients keep asking the server to send (each request's
// SELECT waits out the lock) and the network delivers a notice that cannot be stored: the server
// still runs one statement at a time between the links' turns, so a new receive connection gets
// its "1111" and a client login its "CY" within one lock wait and a little, not one per request.
TEST_F(DatabaseStallTest, LockedTablesHoldTheLinksForOneLockWaitAtMost) {
  constexpr int kLockWaitSeconds = 2;
  constexpr int kCallers = 3;
  constexpr qint64 kOneWaitMs = 2 * kLockWaitSeconds * 1000 - 500;
  IniFile(folder_.path().toStdString() + "/config.ini")
      .writeString("LIMITS", "DB_LOCK_WAIT_TIME", std::to_string(kLockWaitSeconds));
  auto server = folder_.start();
  ASSERT_TRUE(WaitForReceivePort()) << folder_.logText();
  ASSERT_TRUE(WaitFor([&] { return answering_.delivered() == 1; }, kWaitMs));

  db::Connection holder(database_.settings());
  holder.setReconnect(false);
  holder.connect();
  holder.exec("LOCK TABLES giche WRITE, deposit WRITE");
  std::atomic<bool> stop{false};
  std::vector<std::thread> callers;
  for (int i = 0; i < kCallers; ++i) {
    callers.emplace_back([&] {
      object::ObjectClient client(kWaitMs);
      if (!object::ConnectToObjectService(client, folder_.objectService(), nullptr)) return;
      while (!stop) {
        try {
          client.cms_senddesc("0100100", "NOBODY", "1", "9", "");
        } catch (const std::exception&) {
        }
      }
    });
  }
  EXPECT_GE(DeliveredWithin(Notice(1)), 0);
  ASSERT_TRUE(folder_.waitForCount("1205 Lock wait timeout exceeded", kCallers))
      << folder_.logText();

  for (int probe = 2; probe <= 4; ++probe) {
    SCOPED_TRACE(probe);
    const qint64 delivered = DeliveredWithin(Notice(probe));
    EXPECT_GE(delivered, 0);
    EXPECT_LT(delivered, kOneWaitMs);
    const qint64 login = LoginWithin("USER0" + std::to_string(probe));
    EXPECT_GE(login, 0);
    EXPECT_LT(login, kOneWaitMs);
  }
  stop = true;
  for (std::thread& caller : callers) caller.join();
  holder.exec("UNLOCK TABLES");
  // Every notice is stored once the tables are free.
  EXPECT_TRUE(WaitFor([&] { return Count("SELECT COUNT(*) FROM deposit") == "4"; }, kWaitMs))
      << folder_.logText();
  server->terminate();
  ASSERT_TRUE(server->waitForFinished(kWaitMs));
}

}  // namespace
}  // namespace kovo
