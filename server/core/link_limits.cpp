#include "server/core/link_limits.h"

#include <sstream>
#include <string>

#include "server/core/log.h"

namespace kovo {

LinkLimits ReadLinkLimits(const IniFile& config, Log& log) {
  LinkLimits limits;
  struct Key {
    const char* name;
    int LinkLimits::*value;
  };
  static constexpr Key kKeys[] = {
      {"RECV_IDLE_TIME", &LinkLimits::recvIdleSeconds},
      {"CLIENT_IDLE_TIME", &LinkLimits::clientIdleSeconds},
      {"RECV_BATCH_MAX", &LinkLimits::batchMaxMessages},
      {"REJECTED_LOG_LINES", &LinkLimits::rejectedLogLines},
      {"ACK_WAIT_TIME", &LinkLimits::ackWaitMs},
      {"COM_MAX_CONNECTIONS", &LinkLimits::objectMaxConnections},
      {"COM_IDLE_TIME", &LinkLimits::objectIdleSeconds},
      {"RE_REQUEST_DAY_MAX", &LinkLimits::reRequestsPerDay},
      {"RECV_MAX_CONNECTIONS", &LinkLimits::recvMaxConnections},
      {"CLIENT_MAX_CONNECTIONS", &LinkLimits::clientMaxConnections},
      {"LOGIN_TIME", &LinkLimits::loginSeconds},
  };
  for (const Key& key : kKeys) {
    const int fallback = limits.*key.value;
    const std::string text = config.readString("LIMITS", key.name, "");
    if (text.empty()) continue;
    const int value = config.readInteger("LIMITS", key.name, -1);
    if (value > 0) {
      limits.*key.value = value;
    } else {
      log.AddLog("config.ini LIMITS " + std::string(key.name) + " = " + text +
                 " is not a number above 0; " + std::to_string(fallback) + " applies");
    }
  }
  // A list, not a number: its entries as written (their users trim them).
  std::stringstream allowed(config.readString("LIMITS", "RECV_ALLOW", ""));
  for (std::string entry; std::getline(allowed, entry, ',');) limits.recvAllow.push_back(entry);
  return limits;
}

}  // namespace kovo
