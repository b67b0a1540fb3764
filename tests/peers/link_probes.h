#pragma once
// Probes of a running server's links from the thread that serves them: how long a new receive
// connection waits for its reply and a client user for its login's answer.

#include <QElapsedTimer>
#include <string>

#include "tests/peers/client_peer.h"
#include "tests/peers/upstream_delivery.h"
#include "tests/support/wait_for.h"

namespace kovo::peers {

// Delivers `message` on a connection of its own to `port`; how long its "1111" took, -1 without
// one within `waitMs`.
inline qint64 DeliveredWithin(quint16 port, const std::string& message, int waitMs) {
  UpstreamDelivery delivery;
  QElapsedTimer timer;
  timer.start();
  delivery.Deliver("127.0.0.1", port, {{message}});
  if (!WaitFor([&] { return delivery.replies().size() == 1; }, waitMs)) return -1;
  const qint64 took = timer.elapsed();
  if (!WaitFor([&] { return delivery.done(); }, waitMs)) return -1;
  return delivery.replies().front() == "1111" ? took : -1;
}

// Client user `userId` logs in on `port`; how long its "CY" took, -1 without one within
// `waitMs`.
inline qint64 LoginWithin(quint16 port, const std::string& userId, int waitMs) {
  ClientPeer user;
  QElapsedTimer timer;
  timer.start();
  user.ConnectTo("127.0.0.1", port);
  if (!WaitFor([&] { return user.connected(); }, waitMs)) return -1;
  user.Login(userId, '0');
  if (!WaitFor([&] { return !user.frames().empty(); }, waitMs)) return -1;
  return user.hasFrame(
             "\x02"
             "CY\x03")
             ? timer.elapsed()
             : -1;
}

}  // namespace kovo::peers
