#pragma once
// Runs the event loop until `condition` holds, at most `timeoutMs`; whether it came to hold.

#include <QTest>
#include <functional>

namespace kovo {

inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 5000) {
  return QTest::qWaitFor(condition, timeoutMs);
}

}  // namespace kovo
