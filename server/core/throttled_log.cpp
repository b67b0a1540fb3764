#include "server/core/throttled_log.h"

#include <algorithm>

#include "platform/clock.h"

namespace kovo {
namespace {

std::string WithCount(const std::string& line, int held) {
  if (held == 0) return line;
  return line + " (" + std::to_string(held) + " more since the last line)";
}

}  // namespace

void ThrottledLog::Add(const std::string& key, const std::string& line) {
  const qint64 now = clock().ticksMs();
  auto entry = entries_.find(key);
  if (entry != entries_.end() && now - entry->second.loggedMs < kIntervalMs) {
    ++entry->second.held;
    entry->second.line = line;
    return;
  }
  const int held = entry != entries_.end() ? entry->second.held : 0;
  log_.AddLog(WithCount(line, held));
  if (entry == entries_.end() && entries_.size() >= kMaxKeys) {
    Forget(std::min_element(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) {
      return a.second.loggedMs < b.second.loggedMs;
    }));
  }
  entries_[key] = Entry{now, 0, {}};
}

void ThrottledLog::Forget(std::map<std::string, Entry>::iterator entry) {
  if (entry->second.held > 0) log_.AddLog(WithCount(entry->second.line, entry->second.held));
  entries_.erase(entry);
}

}  // namespace kovo
