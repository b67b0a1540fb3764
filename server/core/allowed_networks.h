#pragma once
// Who may reach a listening link, as config.ini names them: addresses and networks (an address
// and a prefix length, "10.0.0.0/8", IPv4 or IPv6), comma-separated; "*", or no entry at all,
// lets every peer in. An entry that is neither, or whose address is written short ("127.1",
// "10/8": an IPv4 address has four decimal parts), is logged and left out, so a list of nothing
// but such entries lets nobody in. An entry admits exactly the peers inside its network: an IPv4
// network its IPv4 peers, also those that reach a dual-stack port as IPv4-mapped IPv6 addresses
// (::ffff:a.b.c.d); an IPv6 network its IPv6 peers and the IPv4 peers whose IPv4-mapped address
// it covers ("::/0" every peer, "::ffff:0:0/96" every IPv4 peer, "::1" no IPv4 peer).

#include <QHostAddress>
#include <string>
#include <utility>
#include <vector>

#include "server/core/log.h"

namespace kovo {

class AllowedNetworks {
 public:
  // Every peer.
  AllowedNetworks() = default;

  // The entries as written (blanks around each are trimmed); `setting` names them in the line
  // of an entry left out.
  static AllowedNetworks Parse(const std::vector<std::string>& entries, const std::string& setting,
                               Log& log);

  bool Allows(const QHostAddress& peer) const;

 private:
  bool everyone_ = true;
  std::vector<std::pair<QHostAddress, int>> networks_;
};

// `address` with an IPv4-mapped IPv6 address turned into its IPv4 address.
QHostAddress PlainAddress(const QHostAddress& address);

}  // namespace kovo
