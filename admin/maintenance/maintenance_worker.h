#pragma once
// The database work of a maintenance window, on a thread of its own: an OPTIMIZE of a large
// table, a copy or a delete that waits on another session's lock can take minutes, and the
// thread that serves the program's links, timers and windows must never wait for it.

#include <QObject>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "platform/db.h"

namespace kovo::admin {

// A run that ended because the program is ending: nothing to tell the operator.
class RunStopped : public std::runtime_error {
 public:
  RunStopped() : std::runtime_error("the maintenance run was stopped") {}
};

// Runs one piece of work at a time on a thread of its own, while the calling (main) thread waits
// for it in an event loop that serves the program's events and the window's repaints. The work
// reaches the main thread only through post(): queued calls on `receiver`, run in order and all
// before run() returns. Main thread only, but for post(), check() and the work itself.
//
// When the program ends during a run (its event loops are told to end), run() stops the work:
// it ends the sessions of the watched connections (KILL CONNECTION, through a short session of
// `login`'s settings), again until the work has ended, waits for it and throws RunStopped. The
// work's own check() throws RunStopped from then on, so a loop of statements ends at its next
// one, and the calls it posted afterwards are dropped.
class MaintenanceWorker {
 public:
  MaintenanceWorker(QObject& receiver, const db::Connection& login);
  MaintenanceWorker(const MaintenanceWorker&) = delete;
  MaintenanceWorker& operator=(const MaintenanceWorker&) = delete;

  // A connection the work runs statements on: stopping ends its session.
  void watch(const db::Connection& connection) { watched_.push_back(&connection); }

  // Runs `work` on the worker thread and returns its result; its exception is thrown here.
  template <typename Work>
  std::invoke_result_t<Work&> run(Work work) {
    using Result = std::invoke_result_t<Work&>;
    if constexpr (std::is_void_v<Result>) {
      runOnThread([&work] { work(); });
    } else {
      std::optional<Result> result;
      runOnThread([&work, &result] { result.emplace(work()); });
      return std::move(*result);
    }
  }

  // From the work: `call` runs on the main thread, in order with the other posted calls.
  void post(std::function<void()> call) const;
  // From the work, between its statements: throws RunStopped once the run is being stopped.
  void check() const;

 private:
  void runOnThread(const std::function<void()>& work);
  // Ends the watched sessions; failures (a server out of reach) are left to the next try.
  void killWatched() const;

  QObject& receiver_;
  const db::Connection& login_;
  std::vector<const db::Connection*> watched_;
  std::atomic<bool> stopping_{false};
  std::uint64_t run_ = 0;      // the run whose posted calls are still wanted; 0 between runs
  std::uint64_t lastRun_ = 0;  // numbers the runs
};

}  // namespace kovo::admin
