#pragma once
// How long received messages the database could not take wait before they are tried again.
//
// The pause grows with the time the batch has been stuck: a tenth of it, from kFirst up to
// kLast, so a short stall adds little once it is over and a long one is tried about once a
// minute. It is never shorter than the try that failed took: a database that holds every try
// (a lock wait, a frozen host) then holds the links' thread at most half the time. A try that
// got on (stored at least one message) starts the count again.

#include <chrono>
#include <optional>

namespace kovo::links {

class RetryPause {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kFirst{1000};
  static constexpr std::chrono::milliseconds kLast{60000};

  // A try that ended at `now` after `took` left messages waiting; whether it stored any first.
  // The pause before the next try.
  std::chrono::milliseconds AfterStop(Clock::time_point now, Clock::duration took, bool progressed);
  // Nothing waits any more.
  void Reset() { stuckSince_.reset(); }

 private:
  std::optional<Clock::time_point> stuckSince_;
};

}  // namespace kovo::links
