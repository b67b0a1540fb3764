#pragma once
// One source of the current date and time. Code asks kovo::clock() instead of the system, so a
// test can set the day and the hour and drive timers without waiting for wall-clock time.

#include <QDateTime>
#include <QtGlobal>
#include <mutex>
#include <string>

namespace kovo {

class Clock {
 public:
  virtual ~Clock() = default;
  // Local date and time.
  virtual QDateTime now() const = 0;
  // Milliseconds from an arbitrary start; never goes back, also when now() is set back.
  virtual qint64 ticksMs() const = 0;
  // Whole seconds since the epoch of now(), without its local-time conversion.
  virtual qint64 epochSeconds() const { return now().toSecsSinceEpoch(); }
};

class SystemClock final : public Clock {
 public:
  QDateTime now() const override;
  qint64 ticksMs() const override;
  qint64 epochSeconds() const override;
};

// A clock that moves only when told. Safe to read and move from any thread.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(QDateTime start = QDateTime(QDate(2000, 1, 1), QTime(0, 0)));

  QDateTime now() const override;
  qint64 ticksMs() const override;

  // Sets the date and time; the ticks stay where they are.
  void set(const QDateTime& now);
  // Moves the date and time and the ticks forward together.
  void advanceMs(qint64 ms);
  void advanceSeconds(qint64 seconds) { advanceMs(seconds * 1000); }

 private:
  mutable std::mutex mutex_;
  QDateTime now_;
  qint64 ticks_ = 0;
};

// The process-wide clock: a SystemClock unless a test has set another.
Clock& clock();
// Installs `clock` (not owned; nullptr means the system clock) and returns the previous one
// (nullptr when the system clock was in use), ready to be put back.
Clock* setClock(Clock* clock);

// Installs a clock for the life of the guard, then puts the previous one back.
class ScopedClock {
 public:
  explicit ScopedClock(Clock& clock) : previous_(setClock(&clock)) {}
  ~ScopedClock() { setClock(previous_); }
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  Clock* previous_;
};

// "yyyyMMdd" and "hhmmss" (24-hour). Take now() once and format it with both when a caller
// needs date and time of the same moment.
std::string dateText(const QDateTime& moment);
std::string timeText(const QDateTime& moment);
std::string todayText();    // dateText(clock().now())
std::string nowTimeText();  // timeText(clock().now())

// dateText and timeText of clock().now(), worked out again only when the second has changed: a
// loop that stamps thousands of rows pays the local-time conversion once a second.
class SecondStamp {
 public:
  // Reads the clock; the texts are then those of the current second.
  void refresh();
  const std::string& date() const { return date_; }
  const std::string& time() const { return time_; }

 private:
  qint64 second_ = -1;
  std::string date_;
  std::string time_;
};

}  // namespace kovo
