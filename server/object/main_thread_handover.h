#pragma once
// Hands object-service work over to the main thread. An object's thread posts the work to the
// main thread's event loop and waits for its result; the main thread runs it between its own
// events and never waits for an object's thread. Log lines are posted without waiting.
//
// Close() (main thread, at shut-down) refuses all later work: Run() then throws HandoverClosed,
// work already posted is answered with HandoverClosed without running, log lines are dropped.
// After Close() nothing here touches the work object or the log again, so both may go while
// an object's thread still runs (busy in a database statement, say).
//
// Shared (std::shared_ptr) by the service and every object, so it outlives them all.

#include <QObject>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#include "server/core/log.h"
#include "server/object/main_thread_work.h"

namespace kovo::object {

class HandoverClosed : public std::runtime_error {
 public:
  HandoverClosed() : std::runtime_error("the server is shutting down") {}
};

class MainThreadHandover : public std::enable_shared_from_this<MainThreadHandover> {
 public:
  // Create on the main thread: the thread that owns `work` and `log`.
  static std::shared_ptr<MainThreadHandover> Create(MainThreadWork& work, Log& log);
  ~MainThreadHandover();
  MainThreadHandover(const MainThreadHandover&) = delete;
  MainThreadHandover& operator=(const MainThreadHandover&) = delete;

  // Any thread. Runs `work` on the main thread and returns its result; an exception it throws
  // comes back out of Run. On the main thread itself it runs at once.
  template <typename Result>
  Result Run(const std::function<Result(MainThreadWork&)>& work);

  // Run() for work without a result.
  void Do(const std::function<void(MainThreadWork&)>& work);

  // Any thread; does not wait.
  void AddLog(const std::string& text);
  // Any thread; does not wait: `task` runs on the main thread later (at once on the main thread
  // itself), unless Close() comes first.
  void Post(std::function<void()> task);
  // Any thread; waits until the box is closed. Shows the text as a message box when the server
  // has a desktop; without one, nothing is shown (log the text as well).
  void ShowMessage(const std::string& text);

  // Main thread.
  void Close();
  bool closed() const;

 private:
  MainThreadHandover(MainThreadWork& work, Log& log);
  QObject* anchor_;  // lives on the main thread; the target of posted work
  MainThreadWork* work_;
  Log* log_;
  mutable std::mutex mutex_;  // guards closed_ against a post racing Close()
  bool closed_ = false;
};

template <typename Result>
Result MainThreadHandover::Run(const std::function<Result(MainThreadWork&)>& work) {
  std::optional<Result> result;
  Do([&](MainThreadWork& target) { result.emplace(work(target)); });
  return std::move(*result);
}

}  // namespace kovo::object
