#pragma once
// Who may deliver on the receive link. Whatever reaches the receive port is answered and stored
// as the network's own word (a transfer shown as paid, a deposit noticed), so only the network's
// host may reach it: the address of table config's SERVERIP, and the entries of config.ini
// LIMITS RECV_ALLOW ("*" lets every peer in, for a network that delivers from other hosts).
//
// Host names are resolved when the list is made (start-up, and when the network settings are
// saved), never while a peer waits; a name that cannot be resolved is logged and left out.
// IPv4 peers that reach a dual-stack port as IPv4-mapped IPv6 addresses (::ffff:a.b.c.d) match
// their IPv4 entries.

#include <QHostAddress>
#include <string>
#include <vector>

#include "server/core/allowed_networks.h"

namespace kovo {
class Log;
}

namespace kovo::links {

class ReceivePeers {
 public:
  // Nobody.
  ReceivePeers() = default;

  // The addresses of `serverIp` (an address or a host name; empty for none) and of every entry
  // of `allowed`. Logs what cannot be resolved.
  static ReceivePeers Resolve(const std::string& serverIp, const std::vector<std::string>& allowed,
                              Log& log);

  bool Allows(const QHostAddress& peer) const;
  bool everyone() const { return everyone_; }
  const std::vector<QHostAddress>& addresses() const { return addresses_; }

 private:
  // False when `name` does not resolve; `why` says so.
  bool Add(const std::string& name, std::string& why);

  bool everyone_ = false;
  std::vector<QHostAddress> addresses_;
};

}  // namespace kovo::links
