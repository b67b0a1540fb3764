#include "admin/maintenance/maintenance_worker.h"

#include <QEventLoop>
#include <QMetaObject>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace kovo::admin {
namespace {

// How long the session that ends the work's sessions may wait for the server, and how often it
// tries again while the work has not ended.
constexpr int kKillSeconds = 5;
constexpr std::chrono::milliseconds kKillAgain{300};

}  // namespace

MaintenanceWorker::MaintenanceWorker(QObject& receiver, const db::Connection& login)
    : receiver_(receiver), login_(login) {}

void MaintenanceWorker::post(std::function<void()> call) const {
  QMetaObject::invokeMethod(
      &receiver_,
      [this, run = run_, call = std::move(call)] {
        if (run == run_) call();
      },
      Qt::QueuedConnection);
}

void MaintenanceWorker::check() const {
  if (stopping_.load()) throw RunStopped();
}

void MaintenanceWorker::runOnThread(const std::function<void()>& work) {
  struct Outcome {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::exception_ptr error;
  } outcome;
  // The caller refuses commands while a run goes on; a second run would share its connections.
  if (run_ != 0) throw std::logic_error("a maintenance run is already under way");
  stopping_ = false;
  run_ = ++lastRun_;
  QEventLoop loop;
  QObject waiter;  // drops the worker's last call when the loop is gone
  const auto body = [&work, &outcome, &loop, &waiter] {
    {
      const db::ThreadScope scope;
      try {
        work();
      } catch (...) {
        outcome.error = std::current_exception();
      }
    }
    {
      const std::lock_guard lock(outcome.mutex);
      outcome.done = true;
    }
    outcome.ended.notify_all();
    QMetaObject::invokeMethod(
        &waiter, [&loop] { loop.quit(); }, Qt::QueuedConnection);
  };
  std::thread thread;
  try {
    thread = std::thread(body);
  } catch (const std::system_error& error) {
    run_ = 0;
    throw db::Error(std::string("no thread for the maintenance work: ") + error.what());
  }
  const auto done = [&outcome] {
    const std::lock_guard lock(outcome.mutex);
    return outcome.done;
  };
  // Returns when the work has ended, or at once and early when the program is ending.
  if (!done()) loop.exec();
  if (!done()) {
    stopping_ = true;
    std::unique_lock lock(outcome.mutex);
    while (!outcome.done) {
      lock.unlock();
      killWatched();
      lock.lock();
      outcome.ended.wait_for(lock, kKillAgain, [&outcome] { return outcome.done; });
    }
  }
  thread.join();
  const bool stopped = stopping_.exchange(false);
  run_ = 0;
  if (stopped) throw RunStopped();
  if (outcome.error) std::rethrow_exception(outcome.error);
}

void MaintenanceWorker::killWatched() const {
  db::Connection killer(login_.settings());
  killer.setReconnect(false);
  try {
    killer.setBounds({kKillSeconds, kKillSeconds});
    killer.connect();
    for (const db::Connection* connection : watched_) {
      const std::uint64_t session = connection->sessionId();
      if (session == 0) continue;
      try {
        killer.exec("KILL CONNECTION " + std::to_string(session));
      } catch (const db::Error&) {
        // Already gone.
      }
    }
  } catch (const db::Error&) {
    // Out of reach now; tried again while the work goes on.
  }
}

}  // namespace kovo::admin
