#pragma once
// Who may reach a listening link, as config.ini names them: addresses and networks (an address
// and a prefix length, "10.0.0.0/8", IPv4 or IPv6), comma-separated; "*", or no entry at all,
// lets every peer in. An entry that is neither is logged and left out, so a list of nothing but
// such entries lets nobody in. An IPv4 peer that reaches a dual-stack port as an IPv4-mapped
// IPv6 address (::ffff:a.b.c.d) matches its IPv4 entries.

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
