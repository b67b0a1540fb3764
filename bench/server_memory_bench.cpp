// The server's memory, measured from outside as an installation runs it (headless, its own
// program folder): resident when idle, then the growth per object-service client that has made
// a call (its thread, its object and its database connection exist) and per client-link user
// logged in. Limits: 60 MB idle, 2 MB per client or user.
//
// Needs the private server (scripts/db start); run through scripts/bench.
//   server_memory_bench [--clients=N]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/figure.h"
#include "bench/support/loopback_connection.h"
#include "bench/support/object_caller.h"
#include "bench/support/server_process.h"
#include "tests/support/test_database.h"

namespace kovo::bench {
namespace {

constexpr double kIdleLimit = 60e6;
constexpr double kPerClientLimit = 2e6;

// Resident bytes once the server has settled (the median of a few readings a little apart).
long long Settled(pid_t pid) {
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  std::vector<long long> readings;
  for (int i = 0; i < 5; ++i) {
    readings.push_back(ResidentBytes(pid));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::sort(readings.begin(), readings.end());
  return readings[readings.size() / 2];
}

// STX "C" + the id blank-padded to 10 + "SR" + mode + ETX: a client program's login.
std::string Login(int user) {
  std::string id = "USER" + std::to_string(user);
  id.resize(10, ' ');
  return "\x02"
         "C" +
         id + "SR0\x03";
}

int Run(int clients) {
  TestDatabase database;
  const std::vector<unsigned short> ports = FreePorts(2);
  const unsigned short objectPort = ports.at(0);
  const unsigned short clientPort = ports.at(1);
  database.connection().exec(
      "INSERT INTO config (SERVERIP, NORVAID, TRANSPORT, RECVPORT, UP_TRANSPORT) VALUES "
      "('127.0.0.1', 'KOVO000001', '1', '0', '" +
      std::to_string(clientPort) + "')");

  ServerProcess server(database.settings(), objectPort);
  server.Start(objectPort);
  if (!WaitForPort(clientPort, 30000)) throw std::runtime_error("the client port did not open");
  const long long idle = Settled(server.pid());

  std::vector<std::unique_ptr<ObjectCaller>> objects;
  for (int i = 0; i < clients; ++i) {
    objects.push_back(std::make_unique<ObjectCaller>(objectPort, server.RegistryFile()));
    objects.back()->Time("cms_select1", "\"SELECT 1\"");
  }
  const long long withObjects = Settled(server.pid());

  std::vector<std::unique_ptr<LoopbackConnection>> users;
  for (int i = 0; i < clients; ++i) {
    users.push_back(std::make_unique<LoopbackConnection>(clientPort));
    if (!users.back()->WriteAll(Login(i))) throw std::runtime_error("login not sent");
  }
  const long long withUsers = Settled(server.pid());
  std::printf("resident: idle %s, with %d object clients %s, and %d users %s\n",
              Bytes(static_cast<double>(idle)).c_str(), clients,
              Bytes(static_cast<double>(withObjects)).c_str(), clients,
              Bytes(static_cast<double>(withUsers)).c_str());

  PrintFigure("server memory, idle", Bytes(static_cast<double>(idle)), "limit 60.0 MB",
              kIdleLimit / static_cast<double>(idle), 1.0);
  const double perObject = static_cast<double>(withObjects - idle) / clients;
  PrintFigure("server memory per object-service client (" + std::to_string(clients) + ")",
              Bytes(perObject), "limit 2.0 MB", kPerClientLimit / std::max(perObject, 1.0), 1.0);
  const double perUser = static_cast<double>(withUsers - withObjects) / clients;
  PrintFigure("server memory per client-link user (" + std::to_string(clients) + ")",
              Bytes(perUser), "limit 2.0 MB", kPerClientLimit / std::max(perUser, 1.0), 1.0);
  return 0;
}

}  // namespace
}  // namespace kovo::bench

int main(int argc, char** argv) {
  int clients = 50;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.starts_with("--clients="))
      clients = std::clamp(std::atoi(argument.c_str() + 10), 1, 1000);
  }
  try {
    return kovo::bench::Run(clients);
  } catch (const std::exception& e) {
    std::fprintf(stderr,
                 "server_memory_bench: %s (is the private server running? scripts/db start)\n",
                 e.what());
    return 1;
  }
}
