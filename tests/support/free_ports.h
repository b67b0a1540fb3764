#pragma once
// TCP ports for a server under test that takes its ports from its configuration rather than
// choosing them itself.
//
// They come from outside the system's ephemeral range (ip_local_port_range), so no outgoing
// connection of this or another test can hold one as its local port when the server listens.
// Each is reserved for the life of this process by a lock file that every test process shares,
// so two tests running side by side never get the same port. A port something listens on now
// is passed over.

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QtGlobal>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace kovo {

namespace free_ports_detail {

// Ports scripts and demos listen on by default: a test never takes them from a developer.
inline const std::set<int> kProjectPorts = {20001, 20043, 20044, 20211, 33306, 33307, 33315};

// The candidates: 10000-65535 without the ephemeral range (below 10000 live the well-known
// services a machine may start at any time). Empty when the range leaves nothing.
inline std::vector<int> Candidates() {
  int low = 32768, high = 60999;
  std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> low >> high;
  std::vector<int> ports;
  for (int port = 10000; port <= 65535; ++port) {
    if ((port < low || port > high) && !kProjectPorts.contains(port)) ports.push_back(port);
  }
  return ports;
}

// Takes the port's lock file without waiting; the descriptor is the reservation (closed on exec,
// so a started program does not keep it after this process ends).
inline int Reserve(int port) {
  static const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("kovo-test-ports-" + std::to_string(::getuid()));
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  const std::string path = (folder / std::to_string(port)).string();
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Listens on the port (0: one the system picks) on every address, as the servers under test
// may; the socket, or -1 when something holds the port.
inline int Probe(int port) {
  const int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int yes = 1, no = 0;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &no, sizeof no);
  sockaddr_in6 address{};
  address.sin6_family = AF_INET6;
  address.sin6_addr = in6addr_any;
  address.sin6_port = htons(static_cast<uint16_t>(port));
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, 1) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

inline int PortOf(int fd) {
  sockaddr_in6 address{};
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin6_port);
}

}  // namespace free_ports_detail

inline std::vector<quint16> FreePorts(int count) {
  using namespace free_ports_detail;
  static const std::vector<int> candidates = Candidates();
  // Held until the process ends: the ports stay reserved for whatever the test starts.
  static std::vector<int> reservations;
  std::vector<int> probes;  // held until all are chosen, so no port comes twice
  std::vector<quint16> ports;
  const auto done = [&] {
    for (int probe : probes) ::close(probe);
    return static_cast<int>(ports.size()) == count ? ports : std::vector<quint16>{};
  };
  if (candidates.empty()) {
    // No room outside the ephemeral range: ports the system picks.
    for (int i = 0; i < count; ++i) {
      const int probe = Probe(0);
      if (probe < 0) break;
      probes.push_back(probe);
      ports.push_back(static_cast<quint16>(PortOf(probe)));
    }
    return done();
  }
  // A random start spreads the processes that run at once over the candidates.
  std::size_t next = std::random_device{}() % candidates.size();
  for (std::size_t tried = 0; tried < candidates.size() && static_cast<int>(ports.size()) < count;
       ++tried, next = (next + 1) % candidates.size()) {
    const int port = candidates[next];
    const int reservation = Reserve(port);
    if (reservation < 0) continue;
    const int probe = Probe(port);
    if (probe < 0) {
      ::close(reservation);
      continue;
    }
    reservations.push_back(reservation);
    probes.push_back(probe);
    ports.push_back(static_cast<quint16>(port));
  }
  return done();
}

}  // namespace kovo
