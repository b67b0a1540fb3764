// The send link against the bundled upstream peer at SEND_SOCK_TIME 300: messages delivered per
// second against the protocol's bound, one message per connection per interval (1000 / 300 per
// second). The server runs as a process, headless; a client program queues the messages with
// cms_senddesc and the peer prints one line per message it receives, stamped here as it comes.
//
// Needs the private server (scripts/db start); run through scripts/bench.
//   send_link_bench [--messages=N]

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/child_process.h"
#include "bench/support/figure.h"
#include "bench/support/giche_rows.h"
#include "bench/support/object_caller.h"
#include "bench/support/server_process.h"
#include "tests/support/test_database.h"

namespace kovo::bench {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSendSockTime = 300;

// Stamps each line the peer prints, until `lines` lines or `timeout`.
std::vector<Clock::time_point> LineTimes(int fd, int lines, std::chrono::seconds timeout) {
  std::vector<Clock::time_point> times;
  const auto deadline = Clock::now() + timeout;
  char buffer[4096];
  while (static_cast<int>(times.size()) < lines && Clock::now() < deadline) {
    pollfd waiting{fd, POLLIN, 0};
    if (::poll(&waiting, 1, 100) <= 0) continue;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    const auto now = Clock::now();
    for (ssize_t i = 0; i < n; ++i) {
      if (buffer[i] == '\n') times.push_back(now);
    }
  }
  return times;
}

int Run(int messages) {
  TestDatabase database;
  const std::vector<unsigned short> ports = FreePorts(2);
  const unsigned short objectPort = ports.at(0);
  const unsigned short peerPort = ports.at(1);
  database.connection().exec(
      "INSERT INTO config (SERVERIP, NORVAID, TRANSPORT, RECVPORT, OPT, UP_TRANSPORT) VALUES "
      "('127.0.0.1', 'KOVO000001', '" +
      std::to_string(peerPort) + "', '0', 'KOVO', '0')");
  FillGicheRows(database.connection(), {messages, TodayText(), "1"});

  ChildOptions peerOptions;
  peerOptions.pipeOutput = true;
  ChildProcess peer(UPSTREAM_PEER_BINARY, {"--port", std::to_string(peerPort)}, peerOptions);
  if (!WaitForPort(peerPort, 30000)) throw std::runtime_error("the upstream peer did not start");
  ServerProcess server(database.settings(), objectPort,
                       "[OPTION]\r\nSEND_SOCK_TIME=" + std::to_string(kSendSockTime) + "\r\n");
  server.Start(objectPort);

  ObjectCaller client(objectPort, server.RegistryFile());
  std::string answer;
  client.Time("cms_senddesc",
              "\"0100100\",\"USER01\",\"1\",\"" + std::to_string(messages) + "\",\"\"", nullptr,
              &answer);
  if (answer.find("\"result\":1") == std::string::npos)
    throw std::runtime_error("cms_senddesc did not queue the messages: " + answer);
  const std::vector<Clock::time_point> times =
      LineTimes(peer.outputFd(), messages, std::chrono::seconds(5 + messages));
  if (static_cast<int>(times.size()) != messages) {
    throw std::runtime_error("the peer received " + std::to_string(times.size()) + " of " +
                             std::to_string(messages) + " messages");
  }
  // From the first message to the last: messages - 1 intervals.
  const double seconds = std::chrono::duration<double>(times.back() - times.front()).count();
  const double rate = (messages - 1) / seconds;
  const double bound = 1000.0 / kSendSockTime;
  std::printf("%d messages in %.2f s after the first\n", messages, seconds);
  PrintFigure("send link at SEND_SOCK_TIME " + std::to_string(kSendSockTime) + ", " +
                  std::to_string(messages) + " messages",
              Rate(rate, "messages/s"), "one per interval " + Rate(bound, "messages/s"),
              rate / bound, 0.95);
  return 0;
}

}  // namespace
}  // namespace kovo::bench

int main(int argc, char** argv) {
  int messages = 30;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.starts_with("--messages="))
      messages = std::clamp(std::atoi(argument.c_str() + 11), 2, 10000);
  }
  try {
    return kovo::bench::Run(messages);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "send_link_bench: %s (is the private server running? scripts/db start)\n",
                 e.what());
    return 1;
  }
}
