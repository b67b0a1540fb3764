// scripts/run, scripts/screenshot, scripts/pavlin and the private MariaDB: a database the script
// started is stopped when the script ends, however it ends (the program's own end, SIGTERM of
// the script, Ctrl-C, a failed step), and one that was running before is left running.
//
// The scripts run in a copy of the project whose set-up and build steps do nothing, with the
// real scripts/db, KovoServer and upstream peer, and stand-ins for the screenshot programs and
// the payee import tool. Each test has a database folder and ports of its own.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/free_ports.h"
#include "tests/support/test_application.h"

namespace kovo {
namespace {

// A script gets 60 s to end before its whole process group is killed.
constexpr int kScriptEndMs = 60000;
// How long to wait for the server's port or for the tool's start file.
constexpr auto kServerStart = std::chrono::seconds(30);

// How a case ends its script: by the program's own end, SIGTERM to the script, or SIGINT to its
// group.
enum class End { kByItself, kSigterm, kCtrlC };

class RunScriptsTest : public ::testing::Test {
 protected:
  // Five ports are taken, one each for the database, the object service and the three demo ports.
  // The project copy lives under "project", and "home" serves as the program folder.
  void SetUp() override {
    TestCoreApplication();
    ASSERT_TRUE(folder_.isValid());
    const std::vector<quint16> ports = FreePorts(5);
    dbPort_ = std::to_string(ports[0]);
    comPort_ = std::to_string(ports[1]);
    demoPorts_ = {std::to_string(ports[2]), std::to_string(ports[3]), std::to_string(ports[4])};
    root_ = folder_.filePath("project").toStdString();
    home_ = folder_.filePath("home").toStdString();
    QDir().mkpath(QString::fromStdString(home_));

    for (const char* file : {"scripts/run", "scripts/screenshot", "scripts/pavlin", "scripts/db",
                             "db/schema.sql", "db/demo.sql", "admin/maintenance/TableRestore.sh"}) {
      Copy(std::string(KOVO_SOURCE_DIR "/") + file, root_ + "/" + file);
    }
    // The set-up, configure and cmake steps become scripts that just exit 0. bin/cmake wins
    // because Start puts root/bin first on PATH.
    const char* doNothing = "#!/usr/bin/env bash\nexit 0\n";
    for (const char* file : {"scripts/setup", "scripts/configure", "bin/cmake"}) {
      Write(root_ + "/" + file, doNothing);
    }
    Write(root_ + "/bin/xvfb-run",
          "#!/usr/bin/env bash\n"
          "while [ $# -gt 0 ]; do case \"$1\" in -a) shift ;; -s) shift 2 ;; *) break ;; esac; "
          "done\nexec \"$@\"\n");
    for (const char* program :
         {"window_screenshots_test", "gradient_button_screenshots_test",
          "payee_import_screenshots_test", "maintenance_window_screenshots_test",
          "operator_windows_screenshots_test"}) {
      Write(root_ + "/build/tests/" + program,
            "#!/usr/bin/env bash\ntouch \"$KOVO_SCREENSHOT_DIR/$(basename \"$0\").png\"\n"
            "exit \"${STUB_EXIT:-0}\"\n");
    }
    // The tool says it runs by a file, then waits for a signal or ends with STUB_EXIT.
    Write(root_ + "/build/payee_import/Pavlin",
          "#!/usr/bin/env bash\ntouch \"$KOVOSERVER_HOME/tool.started\"\n"
          "if [ -n \"${STUB_WAIT:-}\" ]; then while :; do sleep 0.1; done; fi\n"
          "exit \"${STUB_EXIT:-0}\"\n");
    // The real server and upstream peer are linked into the places where the scripts look for
    // built programs.
    Link(KOVOSERVER_BINARY, root_ + "/build/server/KovoServer");
    Link(UPSTREAM_PEER_BINARY, root_ + "/build/tests/peers/upstream_peer");
  }

  // Stops this test's database whatever state a failed case left it in.
  void TearDown() override { Db("stop"); }

  // Makes parent folders, then gives every written file owner-only read, write and execute rights,
  // copied scripts included.
  static void Write(const std::string& path, const std::string& text) {
    QDir().mkpath(QFileInfo(QString::fromStdString(path)).path());
    std::ofstream(path, std::ios::binary) << text;
    QFile::setPermissions(QString::fromStdString(path),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  static void Copy(const std::string& from, const std::string& to) {
    std::ifstream source(from, std::ios::binary);
    ASSERT_TRUE(source) << from;
    // A missing source fails the test. The ASSERT returns from Copy only, so SetUp goes on.
    Write(to, std::string(std::istreambuf_iterator<char>(source), {}));
  }
  static void Link(const std::string& target, const std::string& link) {
    QDir().mkpath(QFileInfo(QString::fromStdString(link)).path());
    // Fails when the link already exists, since QFile::link does not replace it.
    ASSERT_TRUE(QFile::link(QString::fromStdString(target), QString::fromStdString(link)));
  }

  std::string DbFolder() const { return folder_.filePath("db").toStdString(); }

  // scripts/db `command` on this test's database; its exit status.
  int Db(const std::string& command) const {
    // Output is discarded. std::system returns a wait status that is 0 only when scripts/db exited
    // with 0.
    const std::string line = "KOVO_DB_DIR='" + DbFolder() + "' KOVO_DB_PORT=" + dbPort_ +
                             " bash '" + root_ + "/scripts/db' " + command + " >/dev/null 2>&1";
    return std::system(line.c_str());
  }
  // Counts the database as running only when `status` exits 0.
  bool DbRunning() const { return Db("status") == 0; }

  // config.ini of the program folder: the demo's database on this test's MariaDB, or (with
  // `ownDatabase`) a database elsewhere, an installation's own.
  void WriteConfig(bool ownDatabase) const {
    // With ownDatabase, the database port is 1, where nothing is expected to listen, so no demo
    // database is used. Otherwise it is this test's MariaDB. The COM port is the one ServerStarted
    // polls.
    Write(home_ + "/config.ini",
          "[DATABASE]\r\nHOST=127.0.0.1\r\nPORT=" + (ownDatabase ? std::string("1") : dbPort_) +
              "\r\nNAME=KOVOMS\r\nUSER=root\r\nPASSWORD=\r\n[COM]\r\n"
              "PORT=" +
              comPort_ + "\r\n");
  }

  // Runs the script in its own process group, as a terminal runs a command.
  void Start(QProcess& script, const std::string& name, const QStringList& arguments,
             const std::vector<std::pair<QString, QString>>& extra = {}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With no display variables, nothing can reach a real display; together with offscreen this
    // keeps everything headless.
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    const std::pair<QString, std::string> settings[] = {
        {"PATH", root_ + "/bin:" + environment.value("PATH").toStdString()},
        {"BUILD_DIR", root_ + "/build"},
        {"KOVO_DB_DIR", DbFolder()},
        {"KOVO_DB_PORT", dbPort_},
        {"KOVOSERVER_HOME", home_},
        {"KOVO_REGISTRY", folder_.filePath("registry.ini").toStdString()},
        {"KOVO_INSTANCE_LOCK", folder_.filePath("KovoServer.lock").toStdString()},
        {"QT_QPA_PLATFORM", "offscreen"},
        {"KOVO_DEMO_UPSTREAM_PORT", demoPorts_[0]},
        {"KOVO_DEMO_RECV_PORT", demoPorts_[1]},
        {"KOVO_DEMO_CLIENT_PORT", demoPorts_[2]}};
    for (const auto& [key, value] : settings)
      environment.insert(key, QString::fromStdString(value));
    for (const auto& [key, value] : extra) environment.insert(key, value);
    script.setProcessEnvironment(environment);
    script.setWorkingDirectory(QString::fromStdString(root_));
    script.setProcessChannelMode(QProcess::MergedChannels);
    // Named after the script, so scripts/run writes run.out. Each Start points output_ at it and
    // replaces what an earlier case wrote.
    output_ =
        folder_.filePath(QFileInfo(QString::fromStdString(name)).fileName() + ".out").toStdString();
    script.setStandardOutputFile(QString::fromStdString(output_));
    // Runs in the child before the script starts. The script leads a new group whose id is its own
    // pid, so kill(-pid) reaches it and everything it starts.
    script.setChildProcessModifier([] { ::setpgid(0, 0); });
    script.start("bash", QStringList{QString::fromStdString(root_ + "/" + name)} + arguments);
    ASSERT_TRUE(script.waitForStarted()) << script.errorString().toStdString();
  }

  // The server listens on its object-service port once it takes SIGTERM and SIGINT as close
  // requests.
  bool ServerStarted() const {
    // Tries a loopback connection to the COM port every 50 ms and returns true on the first one
    // that succeeds. It returns false once 30 s have passed.
    const auto deadline = std::chrono::steady_clock::now() + kServerStart;
    while (std::chrono::steady_clock::now() < deadline) {
      const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(static_cast<std::uint16_t>(std::stoi(comPort_)));
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      const bool listening =
          ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
      ::close(fd);
      if (listening) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  std::string Output() const {
    std::ifstream file(output_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }

  // Whether the script has ended within the time; a script that has not is killed.
  static bool Ended(QProcess& script) {
    // On timeout, SIGKILL goes to the whole group (negative pid) so none of the script's children
    // linger.
    if (script.waitForFinished(kScriptEndMs)) return true;
    ::kill(-static_cast<pid_t>(script.processId()), SIGKILL);
    script.waitForFinished();
    return false;
  }

  QTemporaryDir folder_;
  std::string root_, home_, output_;
  std::string dbPort_, comPort_;
  std::vector<std::string> demoPorts_;
};

TEST_F(RunScriptsTest, RunStopsTheDatabaseItStartedHoweverItEnds) {
  struct Case {
    const char* name;
    bool runningBefore;
    bool ownDatabase;  // config.ini names a database elsewhere: no demo, no peer
    End end;
  };
  const Case cases[] = {
      {"the server ends by itself", false, false, End::kByItself},
      {"a database that was running", true, false, End::kByItself},
      {"an installation's own database", false, true, End::kByItself},
      {"SIGTERM of the run command", false, false, End::kSigterm},
      {"Ctrl-C", false, false, End::kCtrlC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case first puts the database into its expected starting state, so a case never inherits
    // the previous one's.
    ASSERT_EQ(Db(c.runningBefore ? "start" : "stop"), 0);
    ASSERT_EQ(DbRunning(), c.runningBefore);
    WriteConfig(c.ownDatabase);

    QProcess script;
    // -REGSERVER: the server writes its registration and ends at once.
    Start(script, "scripts/run",
          c.end == End::kByItself ? QStringList{"-REGSERVER"} : QStringList{});
    if (c.end != End::kByItself) {
      ASSERT_TRUE(ServerStarted()) << Output();
      const pid_t pid = static_cast<pid_t>(script.processId());
      // SIGTERM goes to the script alone. SIGINT goes to the whole group, as a terminal's Ctrl-C
      // does.
      if (c.end == End::kSigterm) {
        ::kill(pid, SIGTERM);
      } else {
        ::kill(-pid, SIGINT);  // the terminal's foreground process group
      }
    }

    ASSERT_TRUE(Ended(script)) << Output();
    EXPECT_EQ(script.exitStatus(), QProcess::NormalExit) << Output();
    // The run script is expected to exit with 0 even after SIGTERM or Ctrl-C.
    EXPECT_EQ(script.exitCode(), 0) << Output();
    // The database is left as it was found: stopped if the script started it, still running if it
    // already ran.
    EXPECT_EQ(DbRunning(), c.runningBefore) << Output();
  }
}

// STUB_EXIT sets the exit of every picture program. One that fails is expected to make the script
// exit with 1.
TEST_F(RunScriptsTest, ScreenshotStopsTheDatabaseItStarted) {
  struct Case {
    const char* name;
    bool runningBefore;
    const char* programExit;  // of every screenshot program
    int exitCode;
  };
  const Case cases[] = {
      {"pictures taken", false, "0", 0},
      {"a picture program fails", false, "1", 1},
      {"a database that was running", true, "0", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Db(c.runningBefore ? "start" : "stop"), 0);
    QProcess script;
    Start(script, "scripts/screenshot", {folder_.filePath("pictures")},
          {{"STUB_EXIT", c.programExit}});
    ASSERT_TRUE(Ended(script)) << Output();
    EXPECT_EQ(script.exitCode(), c.exitCode) << Output();
    EXPECT_EQ(DbRunning(), c.runningBefore) << Output();
  }
}

// A SIGTERM case expects 143, which is 128 plus SIGTERM's 15, as bash reports a command ended by
// that signal.
TEST_F(RunScriptsTest, PavlinStopsTheDatabaseItStartedHoweverItEnds) {
  struct Case {
    const char* name;
    bool runningBefore;
    std::vector<std::pair<QString, QString>> tool;
    End end;
    int exitCode;
  };
  const Case cases[] = {
      {"the tool ends", false, {}, End::kByItself, 0},
      {"the tool fails", false, {{"STUB_EXIT", "3"}}, End::kByItself, 3},
      {"a database that was running", true, {}, End::kByItself, 0},
      {"SIGTERM of the script", false, {{"STUB_WAIT", "1"}}, End::kSigterm, 143},
      {"SIGTERM, a database that was running", true, {{"STUB_WAIT", "1"}}, End::kSigterm, 143},
  };
  const QString started = QString::fromStdString(home_ + "/tool.started");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Db(c.runningBefore ? "start" : "stop"), 0);
    // Removed before each case so a file left by an earlier case does not count as this tool's
    // start.
    QFile::remove(started);
    QProcess script;
    Start(script, "scripts/pavlin", {}, c.tool);
    // The test waits for the tool's start file, so SIGTERM arrives while the tool is waiting
    // rather than during the database start.
    if (c.end == End::kSigterm) {
      const auto deadline = std::chrono::steady_clock::now() + kServerStart;
      while (!QFile::exists(started) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      ASSERT_TRUE(QFile::exists(started)) << Output();
      ::kill(static_cast<pid_t>(script.processId()), SIGTERM);
    }
    ASSERT_TRUE(Ended(script)) << Output();
    // The tool must have run in every case, including the ones ended by SIGTERM.
    EXPECT_TRUE(QFile::exists(started)) << Output();
    EXPECT_EQ(script.exitCode(), c.exitCode) << Output();
    EXPECT_EQ(DbRunning(), c.runningBefore) << Output();
  }
}

}  // namespace
}  // namespace kovo
