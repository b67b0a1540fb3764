#include "platform/clock.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>

#include <QLocale>

namespace kovo {
namespace {

std::atomic<Clock*> currentClock{nullptr};

SystemClock& systemClock() {
  static SystemClock instance;
  return instance;
}

}  // namespace

QDateTime SystemClock::now() const { return QDateTime::currentDateTime(); }

qint64 SystemClock::epochSeconds() const { return static_cast<qint64>(std::time(nullptr)); }

qint64 SystemClock::ticksMs() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

ManualClock::ManualClock(QDateTime start) : now_(std::move(start)) {}

QDateTime ManualClock::now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

qint64 ManualClock::ticksMs() const {
  std::lock_guard lock(mutex_);
  return ticks_;
}

void ManualClock::set(const QDateTime& now) {
  std::lock_guard lock(mutex_);
  now_ = now;
}

void ManualClock::advanceMs(qint64 ms) {
  if (ms < 0) ms = 0;  // ticks never go back
  std::lock_guard lock(mutex_);
  now_ = now_.addMSecs(ms);
  ticks_ += ms;
}

Clock& clock() {
  Clock* installed = currentClock.load(std::memory_order_acquire);
  return installed != nullptr ? *installed : systemClock();
}

Clock* setClock(Clock* clock) { return currentClock.exchange(clock, std::memory_order_acq_rel); }

// Written by hand, as QLocale::c() would: every built message and log line carries one.
std::string dateText(const QDateTime& moment) {
  const QDate date = moment.date();
  if (!date.isValid() || date.year() < 1000 || date.year() > 9999)
    return QLocale::c().toString(moment, QStringLiteral("yyyyMMdd")).toStdString();
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d", date.year(), date.month(), date.day());
  return text;
}

std::string timeText(const QDateTime& moment) {
  const QTime time = moment.time();
  if (!time.isValid()) return QLocale::c().toString(moment, QStringLiteral("HHmmss")).toStdString();
  char text[16];
  std::snprintf(text, sizeof text, "%02d%02d%02d", time.hour(), time.minute(), time.second());
  return text;
}

void SecondStamp::refresh() {
  if (second_ >= 0 && clock().epochSeconds() == second_) return;
  // The key is the second of the moment the texts come from, so a second that turns between
  // the check and the reading is never stamped with the one before.
  const QDateTime now = clock().now();
  second_ = now.toSecsSinceEpoch();
  date_ = dateText(now);
  time_ = timeText(now);
}

std::string todayText() { return dateText(clock().now()); }

std::string nowTimeText() { return timeText(clock().now()); }

}  // namespace kovo
