/*
 * Wraps one blocking TCP connection to a loopback port. ReadLine can read past a newline; the
 * surplus waits in pending_, and ReadExactly and later ReadLine calls use it before the socket.
 */
#include "bench/support/loopback_connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace kovo::bench {

LoopbackConnection::LoopbackConnection(unsigned short port) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    // The errno text is taken before Close, since close may change errno.
    const std::string reason = std::strerror(errno);
    Close();
    throw std::runtime_error("cannot connect to port " + std::to_string(port) + ": " + reason);
  }
  // TCP_NODELAY sends short writes such as a login at once rather than holding them for
  // coalescing; its result is not checked.
  const int on = 1;
  ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

LoopbackConnection::~LoopbackConnection() { Close(); }

void LoopbackConnection::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool LoopbackConnection::WriteAll(std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL makes a closed peer an error return rather than SIGPIPE; partial sends loop on
    // the rest.
    const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool LoopbackConnection::ReadExactly(std::size_t bytes, std::string* into) {
  std::string buffer(bytes, '\0');
  // Buffered bytes come first: with 3 pending and 4 asked, 3 are copied and one recv asks for 1.
  std::size_t got = std::min(bytes, pending_.size());
  buffer.replace(0, got, pending_, 0, got);
  pending_.erase(0, got);
  while (got < bytes) {
    const ssize_t n = ::recv(fd_, buffer.data() + got, bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  // A null into reads and discards the bytes.
  if (into != nullptr) *into = std::move(buffer);
  return true;
}

bool LoopbackConnection::ReadLine(std::string* into, std::size_t* length) {
  std::size_t total = 0;
  if (into != nullptr) into->clear();
  // Reads come in 1 MiB chunks; available views pending_ at first, then each new chunk.
  std::vector<char> chunk(1 << 20);
  std::string_view available = pending_;
  for (;;) {
    const std::size_t end = available.find('\n');
    const std::size_t take = end == std::string_view::npos ? available.size() : end;
    total += take;
    if (into != nullptr) into->append(available.substr(0, take));
    if (end != std::string_view::npos) {
      // Bytes after the newline stay for the next read; the newline itself is counted in neither
      // the line nor length.
      pending_ = std::string(available.substr(end + 1));
      if (length != nullptr) *length = total;
      return true;
    }
    ssize_t n;
    do {
      n = ::recv(fd_, chunk.data(), chunk.size(), 0);
    } while (n < 0 && errno == EINTR);
    // On end of stream or error it returns false, leaving any partial line in into.
    if (n <= 0) return false;
    pending_.clear();
    available = std::string_view(chunk.data(), static_cast<std::size_t>(n));
  }
}

}  // namespace kovo::bench
