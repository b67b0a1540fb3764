/*
 * Computes the wait before a stuck batch is tried again, from how long it has been stuck and how
 * long the failed try took.
 */
#include "server/links/retry_pause.h"

#include <algorithm>

namespace kovo::links {

std::chrono::milliseconds RetryPause::AfterStop(Clock::time_point now, Clock::duration took,
                                                bool progressed) {
  using std::chrono::duration_cast;
  using std::chrono::milliseconds;
  // Backdating by took counts the failed try itself: a 2 s try gives a 2 s pause.
  if (progressed || !stuckSince_) stuckSince_ = now - took;
  const milliseconds stuck = duration_cast<milliseconds>(now - *stuckSince_);
  const milliseconds pause = std::max(stuck / 10, duration_cast<milliseconds>(took));
  return std::clamp(pause, kFirst, kLast);
}

}  // namespace kovo::links
