/*
 * Builds the list of addresses allowed to reach the receive link and checks peers against it.
 * Resolve trims each name, resolves it through Add and logs any that fail. Allows then compares a
 * peer in the same PlainAddress form that Add stored.
 */
#include "server/links/receive_peers.h"

#include <QHostInfo>
#include <algorithm>

#include "platform/text.h"
#include "server/core/log.h"

namespace kovo::links {

namespace {

std::string Trimmed(const std::string& name) {
  const auto first = name.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  // Keeps the text from the first to the last non-blank character, so "  host\t" gives "host"; a
  // name of blanks alone gives an empty string.
  return name.substr(first, name.find_last_not_of(" \t") + 1 - first);
}

}  // namespace

bool ReceivePeers::Add(const std::string& name, std::string& why) {
  // This is a blocking lookup, so it is called only while the list is being built.
  const QHostInfo found = QHostInfo::fromName(text::toQString(name));
  if (found.error() != QHostInfo::NoError || found.addresses().isEmpty()) {
    why = found.errorString().toStdString();
    return false;
  }
  for (const QHostAddress& address : found.addresses()) {
    const QHostAddress plain = PlainAddress(address);
    // An address reached through two names is stored once.
    if (std::find(addresses_.begin(), addresses_.end(), plain) == addresses_.end()) {
      addresses_.push_back(plain);
    }
  }
  return true;
}

ReceivePeers ReceivePeers::Resolve(const std::string& serverIp,
                                   const std::vector<std::string>& allowed, Log& log) {
  ReceivePeers peers;
  std::string why;
  const std::string host = Trimmed(serverIp);
  if (!host.empty() && !peers.Add(host, why)) {
    log.AddLog("Receive link : SERVERIP " + host + " not resolved (" + why +
               "); only RECV_ALLOW peers are served");
  }
  for (const std::string& written : allowed) {
    const std::string entry = Trimmed(written);
    // A "*" still lets the names after it be resolved and stored.
    if (entry == "*") {
      peers.everyone_ = true;
    } else if (!entry.empty() && !peers.Add(entry, why)) {
      log.AddLog("Receive link : RECV_ALLOW " + entry + " not resolved (" + why + "), left out");
    }
  }
  return peers;
}

bool ReceivePeers::Allows(const QHostAddress& peer) const {
  if (everyone_) return true;
  const QHostAddress plain = PlainAddress(peer);
  return std::find(addresses_.begin(), addresses_.end(), plain) != addresses_.end();
}

}  // namespace kovo::links
