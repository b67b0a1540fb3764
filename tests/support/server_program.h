#pragma once
// The server program as a process, for tests that start it: a program folder of its own with
// config.ini for a test database, its own registration file and a lock file of the test's.
// Include it only from tests built with KOVOSERVER_BINARY (tests/CMakeLists.txt).

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <memory>
#include <string>

#include "platform/db.h"
#include "server/object/client/server_locator.h"
#include "tests/support/free_ports.h"

namespace kovo {

inline constexpr int kProgramWaitMs = 20000;

// A program folder with config.ini for `database`, its own registry and a shared lock file.
class ProgramFolder {
 public:
  // `objectPort` 0: a port of the test's own, so two tests never share the default one.
  ProgramFolder(const db::Settings& database, const QString& lock, quint16 objectPort = 0)
      : lock_(lock) {
    if (objectPort == 0) objectPort = FreePorts(1).at(0);
    const std::string config = "[DATABASE]\r\nHOST=" + database.host + "\r\nPORT=" + database.port +
                               "\r\nNAME=" + database.database + "\r\nUSER=" + database.user +
                               "\r\nPASSWORD=\r\n[COM]\r\nPORT=" + std::to_string(objectPort) +
                               "\r\n";
    QFile file(folder_.filePath("config.ini"));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(config.data(), static_cast<qint64>(config.size()));
  }

  QString path() const { return folder_.path(); }
  QString registry() const { return folder_.filePath("registry.ini"); }
  // How a client program finds this folder's running server: through its registration file,
  // which names the address and holds the token.
  object::LocateOptions objectService() const {
    object::LocateOptions options;
    options.registryFile = registry().toStdString();
    options.startServer = false;
    return options;
  }

  // `registryFile` empty: this folder's own registration file. `childSetup` runs in the child
  // between fork and exec (async-signal-safe calls only: setrlimit, sigaction).
  std::unique_ptr<QProcess> start(const QStringList& arguments = {},
                                  const QString& registryFile = {},
                                  const std::function<void()>& childSetup = {}) const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("KOVOSERVER_HOME", folder_.path());
    environment.insert("KOVO_REGISTRY", registryFile.isEmpty() ? registry() : registryFile);
    environment.insert("KOVO_INSTANCE_LOCK", lock_);
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    auto server = std::make_unique<QProcess>();
    server->setProcessEnvironment(environment);
    if (childSetup) server->setChildProcessModifier(childSetup);
    server->start(QStringLiteral(KOVOSERVER_BINARY), arguments);
    EXPECT_TRUE(server->waitForStarted(kProgramWaitMs));
    return server;
  }

  // Every daily log file's text, in name order.
  std::string logText() const {
    std::string text;
    const QDir logFolder(folder_.filePath("Log"));
    for (const QString& name : logFolder.entryList({"*.Txt"}, QDir::Files, QDir::Name)) {
      QFile file(logFolder.filePath(name));
      if (file.open(QIODevice::ReadOnly)) text += file.readAll().toStdString();
    }
    return text;
  }

  int count(const std::string& what) const {
    const std::string text = logText();
    int found = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
      ++found;
    }
    return found;
  }

  bool waitForCount(const std::string& what, int expected) const {
    QElapsedTimer timer;
    timer.start();
    while (count(what) < expected) {
      if (timer.elapsed() > kProgramWaitMs) return false;
      QThread::msleep(50);
    }
    return true;
  }

  bool hasLogFolder() const { return QDir(folder_.filePath("Log")).exists(); }

 private:
  QTemporaryDir folder_;
  QString lock_;
};

}  // namespace kovo
