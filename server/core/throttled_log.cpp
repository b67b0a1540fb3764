/*
 * Rate-limits log lines per key: a key's first line goes out, later ones within kIntervalMs are
 * counted, and WriteDue writes the count with the last held line when the interval ends. Add and
 * the check_ timer both call WriteDue; nextDueMs_ lets Add skip it until some interval is over.
 */
#include "server/core/throttled_log.h"

#include <algorithm>
#include <limits>

#include "platform/clock.h"

namespace kovo {
namespace {

std::string WithCount(const std::string& line, std::uint64_t held, const char* more) {
  // A count of 3 with " more" turns "refused" into "refused (3 more since the last line)".
  return line + " (" + std::to_string(held) + more + " since the last line)";
}

}  // namespace

ThrottledLog::ThrottledLog(Log& log, QObject* parent) : QObject(parent), log_(log) {
  check_.setInterval(kCheckMs);
  connect(&check_, &QTimer::timeout, this, &ThrottledLog::WriteDue);
}

void ThrottledLog::Add(const std::string& key, const std::string& line) {
  const qint64 now = clock().ticksMs();
  if (now >= nextDueMs_) WriteDue();
  const auto found = entries_.find(key);
  if (found != entries_.end() || entries_.size() >= kMaxKeys) {
    // A new key past kMaxKeys is counted in others_, whose minute starts with its first held line.
    Entry& entry = found != entries_.end() ? found->second : others_;
    if (entry.held == 0 && found == entries_.end()) entry.loggedMs = now;
    ++entry.held;
    entry.line = line;
    nextDueMs_ = std::min(nextDueMs_, entry.loggedMs + kIntervalMs);
  } else {
    log_.AddLog(line);
    entries_.emplace(key, Entry{now, 0, {}});
    nextDueMs_ = std::min(nextDueMs_, now + kIntervalMs);
  }
  if (!check_.isActive()) check_.start();
}

bool ThrottledLog::WriteHeld(Entry& entry, qint64 now, const char* more) {
  if (entry.held == 0) return false;
  log_.AddLog(WithCount(entry.line, entry.held, more));
  // The minute restarts at now with nothing held, so the key keeps being throttled.
  entry = Entry{now, 0, {}};
  return true;
}

void ThrottledLog::WriteDue() {
  const qint64 now = clock().ticksMs();
  // A key whose minute is over writes its count and starts a new minute; one with nothing
  // counted is forgotten, so its next line goes out at once.
  nextDueMs_ = std::numeric_limits<qint64>::max();
  for (auto entry = entries_.begin(); entry != entries_.end();) {
    if (now - entry->second.loggedMs >= kIntervalMs && !WriteHeld(entry->second, now, " more")) {
      entry = entries_.erase(entry);
      continue;
    }
    nextDueMs_ = std::min(nextDueMs_, entry->second.loggedMs + kIntervalMs);
    ++entry;
  }
  if (now - others_.loggedMs >= kIntervalMs) WriteHeld(others_, now, " more of other peers");
  if (others_.held > 0) nextDueMs_ = std::min(nextDueMs_, others_.loggedMs + kIntervalMs);
  // With nothing tracked the timer stops; Add starts it again.
  if (entries_.empty() && others_.held == 0) check_.stop();
}

}  // namespace kovo
