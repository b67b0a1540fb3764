#include "server/core/peer_log.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/text.h"

namespace kovo {
namespace {

// What a line takes of the log: its text as the log writes it, escaped, and the rest.
std::size_t LoggedBytes(const std::string& line) {
  return text::escapeControls(line).size() + PeerLog::kLineBytes;
}

}  // namespace

LogBudget::LogBudget(LogAllowance allowance)
    : allowance_(allowance),
      bytes_(static_cast<double>(allowance.burstBytes)),
      refilledMs_(clock().ticksMs()) {}

void LogBudget::Refill() {
  const qint64 now = clock().ticksMs();
  const double burst = static_cast<double>(allowance_.burstBytes);
  bytes_ = std::min(burst, bytes_ + static_cast<double>(now - refilledMs_) *
                                        static_cast<double>(allowance_.bytesPerMinute) / 60000.0);
  refilledMs_ = now;
}

bool LogBudget::Holds(std::size_t bytes) {
  Refill();
  return bytes_ >= static_cast<double>(bytes);
}

void LogBudget::Spend(std::size_t bytes) { bytes_ -= static_cast<double>(bytes); }

PeerLog::PeerLog(Log& log, ThrottledLog& throttle, std::string name, Bounds bounds)
    : log_(log), throttle_(throttle), name_(std::move(name)), bounds_(bounds), link_(bounds.link) {}

void PeerLog::Join(Share& share) const { share.budget_ = LogBudget(bounds_.connection); }

bool PeerLog::Add(Share& share, const std::vector<std::string>& lines) {
  // A line is charged as the log writes it, escaped; escaping only lengthens a line, so what
  // does not fit as it is is held without escaping it.
  std::size_t bytes = 0;
  for (const std::string& line : lines) bytes += line.size() + kLineBytes;
  if (share.budget_.Holds(bytes) && link_.Holds(bytes)) {
    bytes = 0;
    for (const std::string& line : lines) bytes += LoggedBytes(line);
  }
  if (!share.budget_.Holds(bytes) || !link_.Holds(bytes)) {
    Hold(share);
    return false;
  }
  share.budget_.Spend(bytes);
  link_.Spend(bytes);
  for (const std::string& line : lines) log_.AddLog(line);
  return true;
}

void PeerLog::Hold(Share& share) {
  ++share.held_;
  throttle_.Add(name_, name_ + " : what peers sent past the log's bounds, not logged");
}

void PeerLog::AddLinkLine(const std::string& line) {
  if (!link_.Holds(line.size() + kLineBytes)) return;
  const std::size_t bytes = LoggedBytes(line);
  if (!link_.Holds(bytes)) return;
  link_.Spend(bytes);
  log_.AddLog(line);
}

}  // namespace kovo
