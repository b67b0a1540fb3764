#include "server/core/allowed_networks.h"

#include <algorithm>

#include "platform/text.h"

namespace kovo {

QHostAddress PlainAddress(const QHostAddress& address) {
  bool isIpv4 = false;
  const quint32 ipv4 = address.toIPv4Address(&isIpv4);
  return isIpv4 ? QHostAddress(ipv4) : address;
}

AllowedNetworks AllowedNetworks::Parse(const std::vector<std::string>& entries,
                                       const std::string& setting, Log& log) {
  AllowedNetworks allowed;
  for (const std::string& written : entries) {
    const QString entry = text::toQString(written).trimmed();
    if (entry.isEmpty()) continue;
    allowed.everyone_ = false;
    if (entry == "*") {
      allowed.networks_.clear();
      allowed.everyone_ = true;
      return allowed;
    }
    std::pair<QHostAddress, int> network = QHostAddress::parseSubnet(entry);
    if (!entry.contains('/')) {
      const QHostAddress address(entry);
      network = {address, address.protocol() == QAbstractSocket::IPv4Protocol ? 32 : 128};
    }
    if (network.first.isNull() || network.second < 0) {
      log.AddLog("config.ini LIMITS " + setting + " entry " + text::fromQString(entry) +
                 " is neither an address nor a network, left out");
      continue;
    }
    // An IPv4-mapped entry is its IPv4 network, as the peers it names are.
    const QHostAddress plain = PlainAddress(network.first);
    const bool mapped = plain.protocol() != network.first.protocol();
    allowed.networks_.push_back(
        {plain, mapped ? std::max(0, network.second - 96) : network.second});
  }
  return allowed;
}

bool AllowedNetworks::Allows(const QHostAddress& peer) const {
  if (everyone_) return true;
  const QHostAddress plain = PlainAddress(peer);
  return std::any_of(networks_.begin(), networks_.end(),
                     [&](const auto& network) { return plain.isInSubnet(network); });
}

}  // namespace kovo
