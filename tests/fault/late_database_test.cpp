// A server without a display whose database does not answer at its start, as at a machine's
// boot: the daily log names the failure with the database's error, and the server starts by
// itself once the database answers; SIGTERM ends the wait at once.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <chrono>
#include <string>
#include <vector>

#include "tests/support/dedicated_database.h"
#include "tests/support/free_ports.h"
#include "tests/support/server_program.h"
#include "tests/support/test_application.h"
#include "tests/support/test_database.h"
#include "tests/support/wait_for.h"

namespace kovo {
namespace {

constexpr char kWaiting[] = "Database not connected : ";

bool Listening(quint16 port) {
  QTcpSocket socket;
  socket.connectToHost(QStringLiteral("127.0.0.1"), port);
  return socket.waitForConnected(1000);
}

class LateDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestCoreApplication();
    ASSERT_TRUE(lockFolder_.isValid());
  }

  QString lock() const { return lockFolder_.filePath("KovoServer.lock"); }

  QTemporaryDir lockFolder_;
};

// Once the database answers, start-up goes on as a start with the database there does: the
// links open, or a journal that cannot be opened ends the program (exit code 1).
TEST_F(LateDatabaseTest, TheServerWaitsForItsDatabaseAndStartsOnceItAnswers) {
  DedicatedDatabase server("late_database_db");
  ASSERT_TRUE(server.started());
  TestDatabase database;
  const std::vector<quint16> ports = FreePorts(2);
  database.connection().exec(
      "INSERT INTO config (SERVERIP, NORVAID, TRANSPORT, RECVPORT, UP_TRANSPORT) VALUES "
      "('127.0.0.1', 'KOVO01', '20043', '" +
      std::to_string(ports[0]) + "', '" + std::to_string(ports[1]) + "')");
  const std::string refusal = kWaiting + database.settings().user +
                              "@127.0.0.1:" + server.databasePort() + "/" + database.name() +
                              " : 2002 ";
  for (const bool journalBlocked : {false, true}) {
    SCOPED_TRACE(journalBlocked ? "a file in the journal folder's place" : "links open");
    ASSERT_TRUE(server.Stop());
    ProgramFolder folder(database.settings(), lock());
    if (journalBlocked) QFile(folder.path() + "/Journal").open(QIODevice::WriteOnly);
    auto program = folder.start();
    ASSERT_TRUE(folder.waitForCount(kWaiting, 1)) << folder.logText();
    EXPECT_NE(folder.logText().find(refusal), std::string::npos) << folder.logText();
    EXPECT_FALSE(Listening(ports[1]));

    ASSERT_TRUE(server.Start());
    if (journalBlocked) {
      ASSERT_TRUE(program->waitForFinished(kProgramWaitMs)) << folder.logText();
      EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
      EXPECT_EQ(program->exitCode(), 1);
      EXPECT_EQ(folder.count("the program ends : "), 1) << folder.logText();
      continue;
    }
    EXPECT_TRUE(WaitFor([&] { return Listening(ports[0]) && Listening(ports[1]); }, 20000))
        << folder.logText();
    EXPECT_EQ(folder.count("attempts ; start-up goes on"), 1) << folder.logText();
    EXPECT_EQ(folder.count("START MERIDOX SERVER"), 1);

    program->terminate();
    ASSERT_TRUE(program->waitForFinished(kProgramWaitMs));
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program->exitCode(), 0);
  }
}

TEST_F(LateDatabaseTest, SigtermEndsTheWaitAtOnce) {
  db::Settings nowhere = TestDatabase::serverSettings();
  nowhere.port = std::to_string(FreePorts(1).at(0));  // nothing listens there
  nowhere.database = "KOVOMS";
  ProgramFolder folder(nowhere, lock());
  auto program = folder.start();
  ASSERT_TRUE(folder.waitForCount(kWaiting, 1)) << folder.logText();

  const auto sent = std::chrono::steady_clock::now();
  program->terminate();
  ASSERT_TRUE(program->waitForFinished(kProgramWaitMs));
  EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(2));
  EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program->exitCode(), 0);
  EXPECT_EQ(folder.count(kWaiting), 1) << folder.logText();
}

}  // namespace
}  // namespace kovo
