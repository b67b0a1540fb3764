// The server program as a process against the private database, without a desktop: the start
// and end banners around a SIGTERM, and the one-copy rule.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ini.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "server/app/registration.h"
#include "server/links/journal_file.h"
#include "server/links/receive_journal.h"
#include "server/links/send_journal.h"
#include "server/logging/server_log.h"
#include "server/object/client/server_locator.h"
#include "tests/support/free_ports.h"
#include "tests/support/recording_log.h"
#include "tests/support/server_program.h"
#include "tests/support/test_application.h"
#include "tests/support/test_database.h"

namespace kovo {
namespace {

constexpr int kWaitMs = 20000;

class ServerProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestCoreApplication();
    ASSERT_TRUE(lockFolder_.isValid());
    database_.connection().exec(
        "INSERT INTO config (SERVERIP, NORVAID, TRANSPORT, RECVPORT, UP_TRANSPORT) VALUES "
        "('127.0.0.1', 'KOVO01', '20043', '0', '0')");
  }

  void stop(QProcess& server) {
    server.terminate();
    if (!server.waitForFinished(kWaitMs)) {
      server.kill();
      server.waitForFinished();
      ADD_FAILURE() << "the server did not end on SIGTERM";
    }
  }

  QString lock() const { return lockFolder_.filePath("KovoServer.lock"); }

  TestDatabase database_;
  QTemporaryDir lockFolder_;
};

TEST_F(ServerProcessTest, SigtermClosesInOrderWithTheEndBannerLast) {
  ProgramFolder folder(database_.settings(), lock());
  auto server = folder.start();
  ASSERT_TRUE(folder.waitForCount(logging::kStartBanner, 1)) << folder.logText();
  // A stand-alone start registers the object service.
  EXPECT_TRUE(readRegistration(folder.registry().toStdString(), object::kProgramId).has_value());

  server->terminate();
  ASSERT_TRUE(server->waitForFinished(kWaitMs));
  EXPECT_EQ(server->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(server->exitCode(), 0);
  const std::string log = folder.logText();
  EXPECT_TRUE(log.ends_with(std::string(logging::kEndBanner) + "]\r\n")) << log;
  EXPECT_EQ(folder.count(logging::kEndBanner), 1);
}

TEST_F(ServerProcessTest, SecondCopyIsRefusedAndTouchesNothingUntilTheFirstEnds) {
  database_.connection().exec(
      "INSERT INTO startcms (BANKID, FIRMID, SENDID, RECVID, RECEIVEDATE, RECEIVETIME, OPENSTAT) "
      "VALUES ('03', 'F1', 'KOVO01', 'R1', '20000101', '080000', 'Y')");
  const auto startcms = [&] {
    db::Result rows = database_.connection().query(
        "SELECT BANKID, FIRMID, RECEIVEDATE, RECEIVETIME, OPENSTAT FROM startcms ORDER BY 1, 2, 3");
    std::string all;
    while (rows.next()) {
      for (std::size_t i = 0; i < rows.fieldCount(); ++i) all += rows.value(i) + "|";
      all += "\n";
    }
    return all;
  };

  ProgramFolder firstFolder(database_.settings(), lock());
  auto first = firstFolder.start();
  ASSERT_TRUE(firstFolder.waitForCount(logging::kStartBanner, 1));
  const std::string rowsBefore = startcms();

  // The second copy has a program folder of its own (with another object-service port): any
  // start-up there would leave a log, and a registration would point clients at that port.
  const auto registered = [&] {
    QFile file(firstFolder.registry());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  };
  const QByteArray registrationBefore = registered();
  ASSERT_FALSE(registrationBefore.isEmpty());
  ProgramFolder secondFolder(database_.settings(), lock(), 20999);
  auto second = secondFolder.start({}, firstFolder.registry());
  ASSERT_TRUE(second->waitForFinished(kWaitMs));
  EXPECT_EQ(second->exitCode(), 1);
  const std::string shown = second->readAllStandardError().toStdString();
  EXPECT_NE(shown.find("현재 KOVOSERVER 가 구동 중입니다. 작업관리자에서 KovoServer를 작업종료 "
                       "시킨후 다시 실행 하세요."),
            std::string::npos)
      << shown;
  EXPECT_FALSE(secondFolder.hasLogFolder());
  EXPECT_EQ(registered(), registrationBefore);
  EXPECT_EQ(startcms(), rowsBefore);
  EXPECT_EQ(first->state(), QProcess::Running);

  // Killed, the first copy leaves no lock behind: a new start runs.
  first->kill();
  first->waitForFinished(kWaitMs);
  auto third = firstFolder.start();
  EXPECT_TRUE(firstFolder.waitForCount(logging::kStartBanner, 2)) << firstFolder.logText();
  stop(*third);
}

// One client of the object service, finding it as client programs do: connects, makes one
// call, and leaves.
void CallOnceAndLeave(const ProgramFolder& folder) {
  object::ObjectClient client(kWaitMs);
  QString error;
  ASSERT_TRUE(object::ConnectToObjectService(client, folder.objectService(), &error))
      << error.toStdString();
  EXPECT_EQ(client.cms_time().size(), 14);
  client.Disconnect();
}

// A journal `name` at `path` with more messages than a pipe holds and damaged bytes at its end,
// and a FIFO where the start sets them aside or writes the journal again (`suffix`).
void DamagedJournalBesideAFifo(const links::JournalName& name, const std::string& path,
                               const char* suffix) {
  {
    RecordingLog log;
    links::JournalFile journal(QFileInfo(QString::fromStdString(path)).path().toStdString(), name,
                               log, links::kNoJournalSync);
    journal.Open();
    protocol::Message message;
    message.setService("QX2");
    journal.AppendAll(std::vector<protocol::Message>(300, message));
  }
  std::ofstream(path, std::ios::binary | std::ios::app) << std::string(313, 'x');
  ASSERT_EQ(::mkfifo((path + suffix).c_str(), 0600), 0);
}

// Without its journals the server could not keep what it acknowledges or owes: a start that
// cannot open one ends the program, saying why in the log and on standard error. A FIFO or a
// device in a journal's place is no journal either, nor where its damaged bytes are set aside
// or where it is written again without them: the start neither waits for it nor removes it.
TEST_F(ServerProcessTest, AJournalThatCannotBeOpenedEndsTheProgram) {
  struct Case {
    const char* file;
    const char* line;
    std::function<void(const std::string&)> make;
    const char* reason;
  } cases[] = {
      // A folder where the file should be: it cannot be opened as one.
      {"receive.jnl", "Start-up ended at step 13, the program ends : Receive journal ",
       [](const std::string& path) { ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path))); },
       ": Is a directory"},
      {"send.jnl", "Start-up ended at step 15, the program ends : Send journal ",
       [](const std::string& path) { ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path))); },
       ": Is a directory"},
      {"receive.jnl", "Start-up ended at step 13, the program ends : Receive journal ",
       [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
       ": not a regular file"},
      {"send.jnl", "Start-up ended at step 15, the program ends : Send journal ",
       [](const std::string& path) {
         ASSERT_TRUE(QDir().mkpath(QFileInfo(QString::fromStdString(path)).path()));
         ASSERT_TRUE(QFile::link("/dev/zero", QString::fromStdString(path)));
       },
       ": not a regular file"},
      {"receive.jnl", "Start-up ended at step 13, the program ends : Receive journal ",
       [](const std::string& path) {
         DamagedJournalBesideAFifo(links::kReceiveJournalName, path, ".damaged");
       },
       ".damaged: not a regular file"},
      {"send.jnl", "Start-up ended at step 15, the program ends : Send journal ",
       [](const std::string& path) {
         DamagedJournalBesideAFifo(links::kSendJournalName, path, ".new");
       },
       ".new: not a regular file"},
  };
  // A program that read a device to its end would take the machine's memory with it.
  const auto boundedMemory = [] {
    const rlimit limit{rlim_t{4} << 30, rlim_t{4} << 30};
    ::setrlimit(RLIMIT_AS, &limit);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + c.reason);
    const std::vector<quint16> ports = FreePorts(1);
    ASSERT_EQ(ports.size(), 1u);
    ProgramFolder folder(database_.settings(), lock(), ports[0]);
    const std::string journal = folder.path().toStdString() + "/Journal/" + c.file;
    ASSERT_TRUE(QDir().mkpath(folder.path() + "/Journal"));
    c.make(journal);
    auto server = folder.start({}, {}, boundedMemory);
    ASSERT_TRUE(server->waitForFinished(kWaitMs)) << folder.logText();
    EXPECT_EQ(server->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(server->exitCode(), 1);
    const std::string line = c.line + journal + c.reason;
    EXPECT_EQ(folder.count(line), 1) << folder.logText();
    EXPECT_TRUE(server->readAllStandardError().toStdString().find(line) != std::string::npos);
    // A FIFO beside the journal is left as it was.
    const std::string reason = c.reason;
    if (reason.starts_with(".")) {
      struct stat status {};
      EXPECT_EQ(::lstat((journal + reason.substr(0, reason.find(':'))).c_str(), &status), 0);
      EXPECT_TRUE(S_ISFIFO(status.st_mode));
    }
  }
}

// The object service listens before the window starts, so after the start banner it answers.
TEST_F(ServerProcessTest, AutomationCopyEndsWithItsLastClientAndAHandStartedCopyDoesNot) {
  struct Case {
    QStringList arguments;
    bool ends;
  };
  const Case cases[] = {{{"-AUTOMATION"}, true}, {{"/embedding"}, true}, {{}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(" ").toStdString());
    const std::vector<quint16> ports = FreePorts(1);
    ASSERT_EQ(ports.size(), 1u);
    ProgramFolder folder(database_.settings(), lock(), ports[0]);
    auto server = folder.start(c.arguments);
    ASSERT_TRUE(folder.waitForCount(logging::kStartBanner, 1)) << folder.logText();
    CallOnceAndLeave(folder);
    if (c.ends) {
      ASSERT_TRUE(server->waitForFinished(kWaitMs)) << folder.logText();
      EXPECT_EQ(server->exitCode(), 0);
      EXPECT_EQ(folder.count(logging::kEndBanner), 1) << folder.logText();
    } else {
      EXPECT_FALSE(server->waitForFinished(1500));
      EXPECT_EQ(server->state(), QProcess::Running);
      stop(*server);
    }
  }
}

// Every start makes its own token and writes it into the registration, readable by its owner
// alone; kvclient finds it there as it finds the address, and a client with another token runs
// nothing.
TEST_F(ServerProcessTest, ObjectClientsNeedTheTokenOfThisStart) {
  const std::vector<quint16> ports = FreePorts(1);
  ASSERT_EQ(ports.size(), 1u);
  ProgramFolder folder(database_.settings(), lock(), ports[0]);
  const auto kvclient = [&](const QStringList& arguments) {
    QProcess client;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("KOVO_REGISTRY", folder.registry());
    client.setProcessEnvironment(environment);
    client.start(QStringLiteral(KVCLIENT_BINARY), QStringList{"--no-start"} + arguments);
    EXPECT_TRUE(client.waitForFinished(kWaitMs));
    return std::pair(client.exitCode(), QString::fromUtf8(client.readAllStandardOutput() +
                                                          client.readAllStandardError()));
  };
  const auto token = [&] {
    const auto entry = readRegistration(folder.registry().toStdString(), object::kProgramId);
    return entry ? entry->token : std::string("(no registration)");
  };

  std::string first;
  for (int start = 0; start < 2; ++start) {
    auto server = folder.start();
    ASSERT_TRUE(folder.waitForCount(logging::kStartBanner, start + 1)) << folder.logText();
    EXPECT_TRUE(
        QRegularExpression("^[0-9a-f]{64}$").match(QString::fromStdString(token())).hasMatch())
        << token();
    struct stat status {};
    ASSERT_EQ(::stat(folder.registry().toUtf8().constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    const auto [code, output] = kvclient({"cms_select1", "SELECT COUNT(*) AS n FROM descalloc"});
    EXPECT_EQ(code, 0) << output.toStdString();
    EXPECT_TRUE(output.endsWith("0\n")) << output.toStdString();
    const auto [refusedCode, refusal] =
        kvclient({"--token", QString(64, 'f'), "cms_insert1",
                  "INSERT INTO descalloc (maxdescno, descdate) VALUES (1, '20240101')"});
    EXPECT_EQ(refusedCode, 2);
    EXPECT_TRUE(refusal.contains("not authenticated")) << refusal.toStdString();
    EXPECT_EQ(QueryRows(database_.connection(), "SELECT COUNT(*) FROM descalloc"),
              std::vector<std::string>{"0"});
    EXPECT_TRUE(folder.waitForCount("Object service client not authenticated, closed : 127.0.0.1]",
                                    start + 1))
        << folder.logText();

    if (start == 0) {
      first = token();
    } else {
      EXPECT_NE(token(), first);
    }
    stop(*server);
  }
}

// The object service and the start-up both read config.ini's LIMITS: a value outside its range
// is still one line, with the range, as is one of OPTION; a TOKEN that other local users may
// read is warned of once.
TEST_F(ServerProcessTest, SettingsOutsideTheirRangesAreLoggedOnceAndAReadableTokenIsWarnedOf) {
  const std::vector<quint16> ports = FreePorts(1);
  ASSERT_EQ(ports.size(), 1u);
  ProgramFolder folder(database_.settings(), lock(), ports[0]);
  const std::string path = folder.path().toStdString() + "/config.ini";
  IniFile config(path);
  config.writeString("LIMITS", "RECV_IDLE_TIME", "2147484");
  config.writeString("LIMITS", "COM_IDLE_TIME", "4294968");
  config.writeString("LIMITS", "RE_REQUEST_DAY_MAX", "99999999999");
  config.writeString("OPTION", "SEND_SOCK_TIME", "-1");
  config.writeString("COM", "TOKEN", "5eed0123");
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);

  auto server = folder.start();
  const std::vector<std::string> lines = {
      "[config.ini LIMITS RECV_IDLE_TIME = 2147484 is not a whole number from 1 to 3600; 300 "
      "applies]",
      "[config.ini LIMITS COM_IDLE_TIME = 4294968 is not a whole number from 1 to 86400; 3600 "
      "applies]",
      "[config.ini LIMITS RE_REQUEST_DAY_MAX = 99999999999 is not a whole number from 1 to 10000; "
      "1000 applies]",
      "[config.ini OPTION SEND_SOCK_TIME = -1 is not a whole number from 300 to 9999; 400 "
      "applies]",
      "[config.ini sets COM TOKEN and other local users can read it (mode 0644): whoever reads it "
      "can call the object service; let its owner alone read it (chmod 600 config.ini)]",
  };
  // The OPTION line is of the last start-up step that reads config.ini.
  ASSERT_TRUE(folder.waitForCount(lines[3], 1)) << folder.logText();
  stop(*server);
  for (const std::string& line : lines) EXPECT_EQ(folder.count(line), 1) << line;
  EXPECT_EQ(folder.count("config.ini "), static_cast<int>(lines.size())) << folder.logText();
}

}  // namespace
}  // namespace kovo
