#pragma once
// Runs the event loop until `condition` holds, at most `timeoutMs`; whether it came to hold.
// Events are served as they come (the loop waits in poll), and the condition is checked every
// few milliseconds, so a server driven by the test runs at its real pace.

#include <QEventLoop>
#include <QObject>
#include <QTimer>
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

}  // namespace kovo
