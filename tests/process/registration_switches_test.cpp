// The server program run with its registration switches: it writes or removes the entry and
// ends by itself, before the one-copy check and without starting a server.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <fstream>

#include "platform/registry.h"
#include "platform/single_instance.h"
#include "server/app/registration.h"

#include "tests/support/test_application.h"

namespace kovo {
namespace {

// Each server run gets 20 s to end by itself; after that it counts as not ended.
constexpr int kFinishMs = 20000;

// Result of one server run. When the run is killed, `exitCode` stays -1 and `standardError` stays
// empty.
struct Finished {
  bool ended = false;
  int exitCode = -1;
  std::string standardError;
};

class RegistrationSwitchesTest : public ::testing::Test {
 protected:
  // Every path sits in the test's own temporary folder. The registry lies in a "registry"
  // subfolder that nothing here creates.
  void SetUp() override {
    TestCoreApplication();
    ASSERT_TRUE(folder_.isValid());
    registry_ = folder_.filePath("registry/registry.ini").toStdString();
    lock_ = folder_.filePath("KovoServer.lock").toStdString();
    // A database that cannot be reached: a server that started by mistake would stay up.
    std::ofstream(folder_.filePath("config.ini").toStdString(), std::ios::binary)
        << "[DATABASE]\r\nHOST=127.0.0.1\r\nPORT=1\r\nNAME=KOVOMS\r\n"
           "[COM]\r\nADDRESS=127.0.0.5\r\nPORT=20999\r\n";
  }

  // Points the server at this test's folder, the given registry file and this test's lock. The
  // offscreen platform keeps it away from any display.
  Finished run(const QString& argument, const std::string& registry) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("KOVOSERVER_HOME", folder_.path());
    environment.insert("KOVO_REGISTRY", QString::fromStdString(registry));
    environment.insert("KOVO_INSTANCE_LOCK", QString::fromStdString(lock_));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess server;
    server.setProcessEnvironment(environment);
    server.start(QStringLiteral(KOVOSERVER_BINARY), {argument});
    Finished finished;
    finished.ended = server.waitForFinished(kFinishMs);
    // A run that did not end is killed and reaped so it never outlives the test.
    if (!finished.ended) {
      server.kill();
      server.waitForFinished();
      return finished;
    }
    finished.exitCode = server.exitCode();
    finished.standardError = server.readAllStandardError().toStdString();
    return finished;
  }

  // A Log folder in the program folder is taken as the sign that a server went on to start.
  bool serverStarted() const { return QDir(folder_.filePath("Log")).exists(); }

  QTemporaryDir folder_;
  std::string registry_;
  std::string lock_;
};

// Each spelling registers and is then unregistered, so the next spelling starts with no entry.
TEST_F(RegistrationSwitchesTest, RegisterAndUnregisterInAnySpellingEndAtOnce) {
  // The expected program path has its links resolved, as the registered entry is compared against
  // it.
  const std::string program =
      QFileInfo(QStringLiteral(KOVOSERVER_BINARY)).canonicalFilePath().toStdString();
  for (const char* registerSwitch : {"-REGSERVER", "/regserver", "-RegServer"}) {
    const Finished registered = run(QString::fromLatin1(registerSwitch), registry_);
    ASSERT_TRUE(registered.ended) << registerSwitch;
    EXPECT_EQ(registered.exitCode, 0) << registered.standardError;
    const auto entry = readRegistration(registry_, object::kProgramId);
    ASSERT_TRUE(entry.has_value()) << registerSwitch;
    // Expected entry: the program's path with the COM address and port from config.ini.
    EXPECT_EQ(*entry, app::ServerRegistration(program, {"127.0.0.5", 20999}));

    const Finished removed = run(QStringLiteral("/unregserver"), registry_);
    ASSERT_TRUE(removed.ended);
    EXPECT_EQ(removed.exitCode, 0);
    EXPECT_FALSE(readRegistration(registry_, object::kProgramId).has_value());
  }
  // Checked once after all six runs: none of them started a server.
  EXPECT_FALSE(serverStarted());
}

TEST_F(RegistrationSwitchesTest, RegisteringWhileACopyRunsSkipsTheOneCopyCheck) {
  // Holds the lock first, so AlreadyRunning is false here and the server started next finds a copy
  // running.
  SingleInstance runningCopy(lock_);
  ASSERT_FALSE(runningCopy.AlreadyRunning());
  const Finished registered = run(QStringLiteral("-REGSERVER"), registry_);
  ASSERT_TRUE(registered.ended);
  EXPECT_EQ(registered.exitCode, 0);
  // Standard error must not contain "KOVOSERVER" text, even though another copy holds the lock.
  EXPECT_EQ(registered.standardError.find("KOVOSERVER"), std::string::npos)
      << registered.standardError;
  EXPECT_TRUE(readRegistration(registry_, object::kProgramId).has_value());
}

TEST_F(RegistrationSwitchesTest, OnlyAFailedRegisterIsReported) {
  // A plain file named "blocker" means that blocker/registry.ini can never be created.
  std::ofstream(folder_.filePath("blocker").toStdString()) << "a file, not a folder";
  const std::string unwritable = folder_.filePath("blocker/registry.ini").toStdString();

  const Finished registered = run(QStringLiteral("-REGSERVER"), unwritable);
  ASSERT_TRUE(registered.ended);
  EXPECT_EQ(registered.exitCode, 1);
  // The failure message names the path it could not write.
  EXPECT_NE(registered.standardError.find("blocker"), std::string::npos)
      << registered.standardError;

  // Removing from the same impossible path still exits with 0: only a failed register is reported.
  const Finished removed = run(QStringLiteral("-UNREGSERVER"), unwritable);
  ASSERT_TRUE(removed.ended);
  EXPECT_EQ(removed.exitCode, 0);
  EXPECT_FALSE(serverStarted());
}

}  // namespace
}  // namespace kovo
