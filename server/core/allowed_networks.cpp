#include "server/core/allowed_networks.h"

#include <algorithm>

#include "platform/text.h"

namespace kovo {
namespace {

// A number of `maxDigits` decimal digits at most, without a leading zero (a leading zero would
// read as octal to some parsers), no more than `max`.
bool IsDecimal(QStringView text, int maxDigits, int max) {
  if (text.isEmpty() || text.size() > maxDigits) return false;
  if (text.size() > 1 && text.front() == u'0') return false;
  if (!std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
    return false;
  }
  return text.toInt() <= max;
}

// Four decimal parts of 0 to 255: "127.0.0.1", not the shorthand "127.1" nor "0x7f.0.0.1".
bool IsDottedQuad(QStringView text) {
  const auto parts = text.split(u'.');
  return parts.size() == 4 && std::all_of(parts.begin(), parts.end(),
                                          [](QStringView part) { return IsDecimal(part, 3, 255); });
}

// Whether an entry writes its address, and its prefix or netmask, out in full. An IPv6 address
// has one way of writing its shorthand; an IPv4 address, and one that ends an IPv6 address, has
// four parts.
bool IsWrittenOut(const QString& entry) {
  const qsizetype slash = entry.indexOf(u'/');
  const QStringView address = QStringView(entry).left(slash < 0 ? entry.size() : slash);
  const bool ipv6 = address.contains(u':');
  if (address.contains(u'.') && !IsDottedQuad(address.mid(address.lastIndexOf(u':') + 1))) {
    return false;
  }
  if (!ipv6 && !address.contains(u'.')) return false;
  if (slash < 0) return true;
  const QStringView prefix = QStringView(entry).mid(slash + 1);
  return IsDecimal(prefix, 3, ipv6 ? 128 : 32) || (!ipv6 && IsDottedQuad(prefix));
}

// `peer` as an IPv6 address: an IPv4 address in its IPv4-mapped form (::ffff:a.b.c.d).
QHostAddress AsIpv6(const QHostAddress& peer) {
  if (peer.protocol() != QAbstractSocket::IPv4Protocol) return peer;
  const quint32 ipv4 = peer.toIPv4Address();
  Q_IPV6ADDR bytes{};
  bytes[10] = 0xff;
  bytes[11] = 0xff;
  for (int i = 0; i < 4; ++i) bytes[12 + i] = static_cast<quint8>(ipv4 >> (24 - 8 * i));
  return QHostAddress(bytes);
}

}  // namespace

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
    if (!IsWrittenOut(entry) || network.first.isNull() || network.second < 0) {
      log.AddLog("config.ini LIMITS " + setting + " entry " + text::fromQString(entry) +
                 " is neither an address nor a network, left out");
      continue;
    }
    allowed.networks_.push_back(network);
  }
  return allowed;
}

bool AllowedNetworks::Allows(const QHostAddress& peer) const {
  if (everyone_) return true;
  // An IPv4 peer, or one that reaches a dual-stack port IPv4-mapped, is inside an IPv4 network
  // as its IPv4 address and inside an IPv6 network as its IPv4-mapped address.
  const QHostAddress plain = PlainAddress(peer);
  const QHostAddress ipv6 = AsIpv6(plain);
  return std::any_of(networks_.begin(), networks_.end(), [&](const auto& network) {
    return network.first.protocol() == QAbstractSocket::IPv4Protocol
               ? plain.protocol() == QAbstractSocket::IPv4Protocol && plain.isInSubnet(network)
               : ipv6.isInSubnet(network);
  });
}

}  // namespace kovo
