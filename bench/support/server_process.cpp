/*
 * Runs the server binary as a child process in a throwaway folder that holds its config.ini,
 * registry file and logs, and adds /proc memory readings and loopback port helpers. The
 * constructor writes the folder, Start launches the child and waits for its port, Stop ends it,
 * and the destructor stops it and deletes the folder.
 */
#include "bench/support/server_process.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace kovo::bench {
namespace {

long long StatusBytes(pid_t pid, const std::string& key) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // A status line reads like "VmRSS:    5120 kB". atoll skips the blanks and stops at " kB", so
    // this gives 5120 * 1024 = 5242880 bytes. A missing key or an unreadable file ends the loop
    // and gives -1.
    if (line.starts_with(key + ":")) return std::atoll(line.c_str() + key.size() + 1) * 1024;
  }
  return -1;
}

}  // namespace

ServerProcess::ServerProcess(const db::Settings& database, unsigned short objectPort,
                             const std::string& extraConfig) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "kovo_bench_server_XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so afterwards pattern holds the name of the created
  // folder.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
  folder_ = pattern;
  // Binary mode keeps the CRLF line ends exactly as written, and extraConfig lands after the [COM]
  // section.
  std::ofstream config(folder_ + "/config.ini", std::ios::binary);
  config << "[DATABASE]\r\nHOST=" << database.host << "\r\nPORT=" << database.port
         << "\r\nNAME=" << database.database << "\r\nUSER=" << database.user
         << "\r\nPASSWORD=\r\n[COM]\r\nPORT=" << objectPort << "\r\n"
         << extraConfig;
}

ServerProcess::~ServerProcess() {
  // Stop runs first so the child has ended before its folder is removed. The error_code overload
  // keeps remove_all from throwing out of the destructor.
  Stop();
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

void ServerProcess::Start(unsigned short port, int timeoutMs) {
  ChildOptions options;
  options.environment = {{"KOVOSERVER_HOME", folder_},
                         {"KOVO_REGISTRY", RegistryFile()},
                         {"KOVO_INSTANCE_LOCK", folder_ + "/KovoServer.lock"},
                         {"QT_QPA_PLATFORM", "offscreen"}};
  options.output = folder_ + "/stderr.txt";
  process_ = std::make_unique<ChildProcess>(KOVOSERVER_BINARY, std::vector<std::string>{}, options);
  // An open port is not enough: the child must also still be running, so a child that has exited
  // fails Start even when the port answers.
  if (!WaitForPort(port, timeoutMs) || !process_->running()) {
    throw std::runtime_error("the server did not open port " + std::to_string(port) +
                             "; its folder: " + folder_);
  }
}

void ServerProcess::Stop() {
  if (process_) process_->Stop();
  process_.reset();
}

std::string ServerProcess::LogText() const {
  std::string text;
  const std::filesystem::path logFolder = std::filesystem::path(folder_) / "Log";
  std::error_code error;
  // With the error_code overload, a missing Log folder yields no entries instead of an exception.
  // Files are joined with nothing between them, in the iterator's unspecified order.
  for (const auto& entry : std::filesystem::directory_iterator(logFolder, error)) {
    std::ifstream file(entry.path(), std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    text += content.str();
  }
  return text;
}

long long ResidentBytes(pid_t pid) { return StatusBytes(pid, "VmRSS"); }

long long PeakResidentBytes(pid_t pid) { return StatusBytes(pid, "VmHWM"); }

void ResetPeak(pid_t pid) { std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5"; }

bool WaitForPort(unsigned short port, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // The do-while tries at least once, even with a zero timeout. Each try uses a fresh socket, and
  // tries are 50 ms apart.
  do {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool open = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    if (open) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

std::vector<unsigned short> FreePorts(int count) {
  std::vector<int> probes;
  std::vector<unsigned short> ports;
  for (int i = 0; i < count; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // sin_port is zero, so bind lets the system pick a free port, which getsockname reads back. A
    // failure ends the loop, and fewer than count ports are returned.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ::close(fd);
      break;
    }
    probes.push_back(fd);
    ports.push_back(ntohs(address.sin_port));
  }
  // Every probe stays bound until all ports are chosen, so the system cannot hand out the same
  // port twice.
  for (int fd : probes) ::close(fd);
  return ports;
}

}  // namespace kovo::bench
