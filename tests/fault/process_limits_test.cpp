// The server program under the limits an installation may set on it. A file-size limit (ulimit
// -f) that its journal and log reach: the server lives on, what it cannot keep is not answered
// "1111", and once there is room the network's next delivery is taken. A hard limit of 1,024
// descriptors with 1,100 idle connections to the receive port: the other ports are served
// meanwhile, the server does not spin, and every port serves again once they have gone.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QProcess>
#include <QTest>
#include <csignal>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ini.h"
#include "platform/tcp_listener.h"
#include "server/object/client/object_client.h"
#include "tests/fault/program_fixture.h"
#include "tests/peers/client_peer.h"
#include "tests/peers/upstream_delivery.h"
#include "tests/support/idle_connections.h"

namespace kovo {
namespace {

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

constexpr rlim_t kDescriptorLimit = 1024;
constexpr int kIdleConnections = 1100;

// In the child before exec: a soft descriptor limit below the hard one of 1,024.
void LimitDescriptors() {
  const rlimit limit{kDescriptorLimit / 2, kDescriptorLimit};
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

// The process's soft limit of open files, from /proc.
std::string SoftDescriptorLimit(qint64 pid) {
  std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
  for (std::string line; std::getline(limits, line);) {
    if (!line.starts_with("Max open files")) continue;
    std::istringstream fields(line.substr(std::string("Max open files").size()));
    std::string soft;
    fields >> soft;
    return soft;
  }
  return {};
}

// CPU time the process has used, in milliseconds.
qint64 CpuMs(qint64 pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  qint64 user = 0, system = 0;
  for (int index = 3; fields >> field; ++index) {
    if (index == 14) user = std::stoll(field);
    if (index == 15) {
      system = std::stoll(field);
      break;
    }
  }
  return (user + system) * 1000 / ::sysconf(_SC_CLK_TCK);
}

class ProcessLimitsTest : public ProgramFixture {
 protected:
  // Delivers notices `from`..`to` as one batch and waits for its end; its replies.
  std::vector<std::string> Deliver(int from, int to, bool* closedByServer = nullptr) {
    peers::UpstreamDelivery delivery;
    delivery.Deliver("127.0.0.1", recvPort_, {Notices(from, to)});
    EXPECT_TRUE(WaitFor([&] { return delivery.done(); }, kWaitMs));
    if (closedByServer != nullptr) *closedByServer = delivery.closed() && !delivery.ok();
    return delivery.replies();
  }

  // The CPU the server uses over one second: far below one core unless it spins.
  qint64 CpuMsOverASecond(const QProcess& server) {
    const qint64 before = CpuMs(server.processId());
    QTest::qWait(1000);
    return CpuMs(server.processId()) - before;
  }

  // A good peer of each port: a notice answered "1111" on the receive port (when `receive`), a
  // login on the client port, a call of the object service.
  void ExpectServed(int notice, bool receive = true) {
    if (receive) {
      EXPECT_EQ(Deliver(notice, notice), std::vector<std::string>{"1111"}) << notice;
    }
    peers::ClientPeer user;
    user.ConnectTo("127.0.0.1", clientPort_);
    ASSERT_TRUE(WaitFor([&] { return user.connected(); }, kWaitMs));
    user.Login("GOOD" + std::to_string(notice), '0');
    EXPECT_TRUE(WaitFor([&] { return user.frames().size() == 2; }, kWaitMs));
    object::ObjectClient client(kWaitMs);
    ASSERT_TRUE(object::ConnectToObjectService(client, folder_.objectService(), nullptr));
    EXPECT_EQ(client.cms_time().size(), 14);
  }
};

// Batches of twenty notices until the journal is full: the server is still there, the refused
// batch got no "1111" and its connection was closed, every answered notice is stored; with the
// limit lifted the network's second delivery is taken and the kept log lines reach the file.
TEST_F(ProcessLimitsTest, AFileSizeLimitFailsWritesAndNeverEndsTheServer) {
  auto server = folder_.start({}, {}, LimitFileSize);
  ASSERT_TRUE(WaitForReceivePort()) << folder_.logText();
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

// With the caps of config.ini's defaults, the flood holds the receive port's share: the client
// port and the object service are served meanwhile, and the receive port too once it has gone.
TEST_F(ProcessLimitsTest, IdleConnectionsToTheReceivePortLeaveTheOtherPortsServing) {
  auto server = folder_.start({}, {}, LimitDescriptors);
  ASSERT_TRUE(WaitForReceivePort()) << folder_.logText();
  EXPECT_EQ(SoftDescriptorLimit(server->processId()), std::to_string(kDescriptorLimit));

  auto idle = std::make_unique<IdleConnections>(recvPort_, kIdleConnections);
  ASSERT_EQ(idle->size(), std::size_t{kIdleConnections});
  // The cap's worth are kept, the others closed at once.
  ASSERT_TRUE(WaitFor([&] { return idle->Closed() >= kIdleConnections - 400u; }, kWaitMs))
      << idle->Closed();
  EXPECT_LT(CpuMsOverASecond(*server), 500);
  ASSERT_NO_FATAL_FAILURE(ExpectServed(1, false));
  ASSERT_TRUE(folder_.waitForCount("Receive connection refused : 400 connections open", 1));
  EXPECT_EQ(folder_.count("Receive connection refused : "), 1);

  idle.reset();
  ASSERT_NO_FATAL_FAILURE(ExpectServed(2));
  EXPECT_EQ(server->state(), QProcess::Running);
  server->terminate();
  ASSERT_TRUE(server->waitForFinished(kWaitMs));
}

// With a cap above the descriptors, the flood takes them all: the accepts that fail are logged
// once, the server waits instead of spinning, and every port accepts again once they have gone.
TEST_F(ProcessLimitsTest, RunningOutOfDescriptorsIsLoggedOnceAndEveryPortAcceptsAgain) {
  IniFile(folder_.path().toStdString() + "/config.ini")
      .writeString("LIMITS", "RECV_MAX_CONNECTIONS", "5000");
  auto server = folder_.start({}, {}, LimitDescriptors);
  ASSERT_TRUE(WaitForReceivePort()) << folder_.logText();

  auto idle = std::make_unique<IdleConnections>(recvPort_, kIdleConnections);
  ASSERT_TRUE(WaitFor([&] { return idle->Connected(); }, kWaitMs));
  QTest::qWait(500);  // the server takes what it can
  EXPECT_LT(CpuMsOverASecond(*server), 500);

  idle.reset();
  // The port tries again within a second of pausing.
  QTest::qWait(TcpListener::kMaxPauseMs);
  ASSERT_NO_FATAL_FAILURE(ExpectServed(1));
  // Logged once (the log file itself waited for a descriptor meanwhile).
  ASSERT_TRUE(folder_.waitForCount("ServerSocket : no descriptor for a new connection", 1))
      << folder_.logText().substr(0, 4000);
  EXPECT_EQ(folder_.count("ServerSocket : no descriptor for a new connection"), 1);
  EXPECT_EQ(server->state(), QProcess::Running);
  server->terminate();
  ASSERT_TRUE(server->waitForFinished(kWaitMs));
}

}  // namespace
}  // namespace kovo
