/*
 * A loopback TCP relay that a test puts between a client and the database to end a session at a
 * chosen statement. The constructor listens on a port the system picks and starts a thread that
 * runs Run, and settings() points a client at that port. Run passes bytes both ways until a client
 * packet contains the marker. Then it either cuts the database off and answers the client itself,
 * or, with freezeAfterAnswer, forwards the statement and drops both ends after the reply. Freeze
 * and the destructor wake the thread through a pipe.
 */
#include "tests/support/session_cutting_relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace kovo {
namespace {

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

bool WriteAll(int socket, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::send(socket, data, size, MSG_NOSIGNAL);
    if (written <= 0) return false;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

struct Session {
  int client;
  int database;
  bool endAfterAnswer = false;
};

}  // namespace

SessionCuttingRelay::SessionCuttingRelay(const db::Settings& database, std::string marker,
                                         bool freezeAfterAnswer)
    : database_(database), marker_(std::move(marker)), freezeAfterAnswer_(freezeAfterAnswer) {
  // Port 0 lets the system choose a port, and getsockname then reads the chosen port back into
  // `address`. A failure at any step throws.
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = Loopback(0);
  socklen_t length = sizeof address;
  int pipeEnds[2];
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listener_, 8) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      ::pipe(pipeEnds) != 0) {
    throw std::runtime_error("the relay cannot listen");
  }
  port_ = ntohs(address.sin_port);
  wakeRead_ = pipeEnds[0];
  wakeWrite_ = pipeEnds[1];
  thread_ = std::thread([this] { Run(); });
}

// The byte 0 makes Run leave its loop and close its sockets before join returns. Only after that
// are the listener and the pipe closed.
SessionCuttingRelay::~SessionCuttingRelay() {
  const char stop = 0;
  (void)!::write(wakeWrite_, &stop, 1);
  thread_.join();
  for (int socket : {listener_, wakeRead_, wakeWrite_}) ::close(socket);
}

// The byte 1 breaks Run out of poll so it rebuilds its wait set with the new flag. Without it, a
// change would take effect only after other traffic arrived.
void SessionCuttingRelay::Freeze(bool frozen) {
  frozen_ = frozen;
  const char look = 1;
  (void)!::write(wakeWrite_, &look, 1);
}

db::Settings SessionCuttingRelay::settings() const {
  db::Settings settings = database_;
  settings.host = "127.0.0.1";
  settings.port = std::to_string(port_);
  return settings;
}

void SessionCuttingRelay::Run() {
  std::vector<Session> sessions;
  std::vector<int> unanswered;  // taken while frozen
  // The relay always dials the database on loopback. Only the port comes from the settings, and
  // 3306 is used when they name none.
  const int databasePort = database_.port.empty() ? 3306 : std::stoi(database_.port);
  char buffer[65536];
  for (;;) {
    const bool frozen = frozen_;
    std::vector<pollfd> waiting = {{wakeRead_, POLLIN, 0}, {listener_, POLLIN, 0}};
    // While frozen, sessions are left out of the wait set, so their bytes stay queued and nothing
    // is relayed.
    for (const Session& session : frozen ? std::vector<Session>() : sessions) {
      waiting.push_back({session.client, POLLIN, 0});
      waiting.push_back({session.database, POLLIN, 0});
    }
    if (::poll(waiting.data(), waiting.size(), -1) < 0) continue;
    if (waiting[0].revents != 0) {
      char wake = 0;
      // Any other byte, such as Freeze's 1, only restarts the loop. A 0 byte or a failed read ends
      // it.
      if (::read(wakeRead_, &wake, 1) != 1 || wake == 0) break;
      continue;
    }
    if (frozen) {
      // Connections taken while frozen are neither relayed nor answered. They stay open until Run
      // ends.
      if (waiting[1].revents != 0) unanswered.push_back(::accept(listener_, nullptr, nullptr));
      continue;
    }
    // New sessions go into `open`, not `sessions`, because this round's revents match `sessions`
    // by index: sessions[i] owns waiting[2 + 2i] and waiting[3 + 2i].
    std::vector<Session> open;
    if (waiting[1].revents != 0) {
      // If the accept or the database connect fails, the pair is dropped at once.
      const int client = ::accept(listener_, nullptr, nullptr);
      const int database = ::socket(AF_INET, SOCK_STREAM, 0);
      const sockaddr_in address = Loopback(databasePort);
      if (client >= 0 && database >= 0 &&
          ::connect(database, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        open.push_back({client, database});
      } else {
        ::close(client);
        ::close(database);
      }
    }
    for (std::size_t i = 0; i < sessions.size(); ++i) {
      Session session = sessions[i];
      const short fromClient = waiting[2 + 2 * i].revents;
      const short fromDatabase = waiting[3 + 2 * i].revents;
      bool alive = true;
      // Database data is handled first in each round, so a reply reaches the client before a
      // packet read in the same round is examined.
      if (fromDatabase != 0) {
        const ssize_t read = ::recv(session.database, buffer, sizeof buffer, 0);
        alive = read > 0 && WriteAll(session.client, buffer, static_cast<std::size_t>(read));
        // The first successful read after the marked statement ends the session and freezes the
        // relay, so later connections go unanswered.
        if (alive && session.endAfterAnswer) {
          // The answer has gone; the database goes with the session.
          cut_ = true;
          frozen_ = true;
          ::close(session.client);
          ::close(session.database);
          continue;
        }
      }
      if (alive && fromClient != 0) {
        const ssize_t read = ::recv(session.client, buffer, sizeof buffer, 0);
        alive = read > 0;
        const std::string_view packet(buffer, alive ? static_cast<std::size_t>(read) : 0);
        // Packets of four bytes or fewer never match, and the marker is searched in the whole
        // packet. Only the first match acts, because cut_ is set once.
        if (alive && !cut_ && freezeAfterAnswer_ && !marker_.empty() && packet.size() > 4 &&
            packet.find(marker_) != std::string_view::npos) {
          // The flag is set on the copy, which goes back into `open` below, so it lasts into the
          // next rounds. The marked packet itself is still forwarded.
          session.endAfterAnswer = true;
        } else if (alive && !cut_ && !marker_.empty() && packet.size() > 4 &&
                   packet.find(marker_) != std::string_view::npos) {
          // The session ends here; the client learns of it only at its next statement.
          cut_ = true;
          ::close(session.database);
          // Cork holds the written reply back until shutdown flushes it.
          const int on = 1;
          ::setsockopt(session.client, IPPROTO_TCP, TCP_CORK, &on, sizeof on);
          // The fourth byte of the reply is the marked packet's fourth byte plus one, and the
          // other bytes are fixed.
          const char ok[] = {7, 0, 0, static_cast<char>(packet[3] + 1), 0, 0, 0, 2, 0, 0, 0};
          WriteAll(session.client, ok, sizeof ok);
          ::shutdown(session.client, SHUT_WR);  // sent with the OK, in one segment
          ::close(session.client);
          continue;
        }
        alive = alive && WriteAll(session.database, packet.data(), packet.size());
      }
      if (alive) {
        open.push_back(session);
      } else {
        ::close(session.client);
        ::close(session.database);
      }
    }
    // Sessions that died or were cut are not in `open`, so they drop out here.
    sessions = std::move(open);
  }
  // This is reached only after a 0 byte or a failed wake read, and the thread closes every
  // remaining socket itself.
  for (const Session& session : sessions) {
    ::close(session.client);
    ::close(session.database);
  }
  for (const int socket : unanswered) ::close(socket);
}

}  // namespace kovo
