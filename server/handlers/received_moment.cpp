/*
 * Keeps one process-wide optional moment that each scope swaps in and restores on exit, so nested
 * scopes unwind in reverse order; without one, now is used.
 */
#include "server/handlers/received_moment.h"

#include <utility>

#include "platform/clock.h"

namespace kovo::handlers {
namespace {

std::optional<QDateTime>& Current() {
  static std::optional<QDateTime> moment;
  return moment;
}

}  // namespace

QDateTime ReceivedMoment() { return Current() ? *Current() : clock().now(); }

ReceivedMomentScope::ReceivedMomentScope(std::optional<QDateTime> moment)
    : previous_(std::exchange(Current(), std::move(moment))) {}

ReceivedMomentScope::~ReceivedMomentScope() { Current() = std::move(previous_); }

}  // namespace kovo::handlers
