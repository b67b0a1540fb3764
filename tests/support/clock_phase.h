#pragma once
// For tests of timers whose end a coarse timer would move: Qt's timers follow the monotonic
// clock, and a coarse timer rounds its end to a round point of a second (a 5 s one whose end
// falls between .250 and .500 fires at .000 or .250, up to 250 ms early).

#include <chrono>

#include "tests/support/wait_for.h"

namespace kovo {

// Serves events until the monotonic clock stands `fromMs` to `toMs` into a second; false when it
// did not within two seconds.
inline bool WaitForClockPhase(int fromMs, int toMs) {
  using std::chrono::milliseconds;
  return WaitFor(
      [&] {
        const auto into =
            std::chrono::steady_clock::now().time_since_epoch() % std::chrono::seconds(1);
        return into >= milliseconds(fromMs) && into < milliseconds(toMs);
      },
      2000);
}

}  // namespace kovo
