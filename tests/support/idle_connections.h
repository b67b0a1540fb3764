#pragma once
// Raw loopback connections for tests of what the server does with peers that connect and never
// send: opened without blocking (the server accepts them in the test's own event loop), the
// process's file limit raised to its maximum first.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QtGlobal>
#include <string>
#include <string_view>
#include <vector>

namespace kovo {

class IdleConnections {
 public:
  // From where the connections come: all from 127.0.0.1, or each from a loopback address of its
  // own (127.0.1.1, 127.0.1.2, ...), as a peer with many addresses would.
  enum class Source { kOneAddress, kAddressEach };

  IdleConnections(quint16 port, int count, Source source = Source::kOneAddress) {
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_cur < files.rlim_max) {
      files.rlim_cur = files.rlim_max;
      ::setrlimit(RLIMIT_NOFILE, &files);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Not blocking: the server accepts them in this thread's event loop.
    for (int i = 0; i < count; ++i) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      if (fd < 0) continue;
      if (source == Source::kAddressEach) {
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = htonl((127u << 24) + (1u << 8) + static_cast<unsigned>(i + 1));
        ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from);
      }
      ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
      fds_.push_back(fd);
    }
  }
  std::vector<int>& fds() { return fds_; }
  // Sends `bytes` on every connection, as much as each takes now.
  void SendToEach(std::string_view bytes) {
    for (int fd : fds_) ::send(fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  }

  // Every connection is up.
  bool Connected() const {
    for (int fd : fds_) {
      pollfd waiting{fd, POLLOUT, 0};
      int error = 0;
      socklen_t length = sizeof error;
      if (::poll(&waiting, 1, 0) <= 0 ||
          ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
        return false;
      }
    }
    return true;
  }
  IdleConnections(const IdleConnections&) = delete;
  IdleConnections& operator=(const IdleConnections&) = delete;
  ~IdleConnections() {
    for (int fd : fds_) ::close(fd);
  }
  std::size_t size() const { return fds_.size(); }

  // Connections the server has closed.
  std::size_t Closed() const {
    std::size_t closed = 0;
    for (int fd : fds_) {
      // Closed by the server, also when a last answer still waits to be read.
      pollfd waiting{fd, POLLRDHUP, 0};
      if (::poll(&waiting, 1, 0) > 0 && (waiting.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) {
        ++closed;
      }
    }
    return closed;
  }

 private:
  std::vector<int> fds_;
};

}  // namespace kovo
