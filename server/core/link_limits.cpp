#include "server/core/link_limits.h"

#include <sstream>
#include <string>

#include "server/core/log.h"
#include "server/core/ranged_setting.h"

namespace kovo {

namespace {

struct NumericKey {
  const char* name;
  int LinkLimits::*value;
  IntegerRange range;
};

// One line a key: its name, where it goes and the values it may take. The ranges keep every
// limit on (a timer that starts, a count that bounds) and are explained in the README.
// clang-format off
constexpr NumericKey kNumericKeys[] = {
    {"RECV_IDLE_TIME",         &LinkLimits::recvIdleSeconds,      {1, 3600}},
    {"CLIENT_IDLE_TIME",       &LinkLimits::clientIdleSeconds,    {1, 86400}},
    {"RECV_BATCH_MAX",         &LinkLimits::batchMaxMessages,     {1, 100000}},
    {"REJECTED_LOG_LINES",     &LinkLimits::rejectedLogLines,     {1, 1000}},
    {"ACK_WAIT_TIME",          &LinkLimits::ackWaitMs,            {1000, 300000}},
    {"ACK_CLOSE_TIME",         &LinkLimits::ackCloseMs,           {100, 60000}},
    {"COM_MAX_CONNECTIONS",    &LinkLimits::objectMaxConnections, {1, 1000}},
    {"COM_IDLE_TIME",          &LinkLimits::objectIdleSeconds,    {1, 86400}},
    {"RE_REQUEST_DAY_MAX",     &LinkLimits::reRequestsPerDay,     {1, 10000}},
    {"RECV_MAX_CONNECTIONS",   &LinkLimits::recvMaxConnections,   {1, 10000}},
    {"CLIENT_MAX_CONNECTIONS", &LinkLimits::clientMaxConnections, {1, 10000}},
    {"LOGIN_TIME",             &LinkLimits::loginSeconds,         {1, 300}},
    {"DB_LOCK_WAIT_TIME",      &LinkLimits::dbLockWaitSeconds,    {1, 10}},
};
// clang-format on

// A list, not a number: its entries as written (their users trim them).
std::vector<std::string> ReadList(const IniFile& config, const char* key) {
  std::vector<std::string> entries;
  std::stringstream list(config.readString("LIMITS", key, ""));
  for (std::string entry; std::getline(list, entry, ',');) entries.push_back(entry);
  return entries;
}

}  // namespace

LinkLimits ReadLinkLimits(const IniFile& config, Log& log) {
  LinkLimits limits;
  for (const NumericKey& key : kNumericKeys) {
    limits.*key.value =
        ReadRangedSetting(config, "LIMITS", key.name, limits.*key.value, key.range, log);
  }
  limits.recvAllow = ReadList(config, "RECV_ALLOW");
  limits.clientAllow = ReadList(config, "CLIENT_ALLOW");
  return limits;
}

db::Bounds DatabaseBounds(const LinkLimits& limits) {
  return {.lockWaitSeconds = limits.dbLockWaitSeconds,
          .readWriteSeconds = limits.dbLockWaitSeconds + kStatementSeconds};
}

}  // namespace kovo
