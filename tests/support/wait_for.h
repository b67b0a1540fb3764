#pragma once
// Runs the event loop until `condition` holds, at most `timeoutMs`; whether it came to hold.
// Events are served as they come (the loop waits in poll), and the condition is checked every
// few milliseconds, so a server driven by the test runs at its real pace.

#include <signal.h>
#include <sys/types.h>

#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <cerrno>
#include <functional>

namespace kovo {

inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 5000) {
  if (condition()) return true;
  QEventLoop loop;
  QTimer check;
  check.setInterval(5);
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (condition()) loop.quit();
  });
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  check.start();
  loop.exec();
  return condition();
}

// Runs the event loop until the process `id` is gone: ended and reaped (a zombie still answers
// kill). Whether it went within `timeoutMs`.
inline bool WaitUntilReaped(pid_t id, int timeoutMs) {
  return WaitFor([id] { return ::kill(id, 0) != 0 && errno == ESRCH; }, timeoutMs);
}

}  // namespace kovo
