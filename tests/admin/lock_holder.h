#pragma once
// Another program of the company that holds rows or tables for a while, on a thread of its own:
// it lets go when its time is up even while the test's thread is held. And a timer that tells
// whether the test's thread was served meanwhile.

#include <QTimer>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/db.h"

namespace kovo::admin {

class LockHolder {
 public:
  // Runs `statements` (the last one takes the lock) and returns once they have run; the lock
  // ends (ROLLBACK, UNLOCK TABLES) `holdMs` after that.
  LockHolder(const db::Settings& settings, std::vector<std::string> statements, int holdMs) {
    std::promise<void> locked;
    std::future<void> ready = locked.get_future();
    thread_ = std::thread([settings, statements = std::move(statements), holdMs,
                           locked = std::move(locked)]() mutable {
      const db::ThreadScope scope;
      db::Connection holder(settings);
      try {
        holder.connect();
        for (const std::string& statement : statements) holder.exec(statement);
        locked.set_value();
      } catch (...) {
        locked.set_exception(std::current_exception());
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
      holder.exec("ROLLBACK");
      holder.exec("UNLOCK TABLES");
    });
    try {
      ready.get();
    } catch (...) {
      thread_.join();
      throw;
    }
  }
  ~LockHolder() { thread_.join(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

 private:
  std::thread thread_;
};

// Ticks every kTickMs on the thread that makes it, for as long as it lives and that thread
// serves its events.
class TickCounter {
 public:
  static constexpr int kTickMs = 50;

  TickCounter() {
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { ++ticks_; });
    timer_.start(kTickMs);
  }
  int ticks() const { return ticks_; }

 private:
  QTimer timer_;
  int ticks_ = 0;
};

}  // namespace kovo::admin
