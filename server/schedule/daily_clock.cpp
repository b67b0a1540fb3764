#include "server/schedule/daily_clock.h"

#include <cstdio>
#include <exception>
#include <utility>

#include "platform/clock.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/text.h"
#include "server/banks/reset_bank_day.h"

namespace kovo::schedule {
namespace {

// Enough to cover a clock set back by a few days; older days start as at start-up.
constexpr std::size_t kRememberedDays = 8;
constexpr char kNoDailyClose[] = "000000";

// "HHMMSS" texts compare as times once both are six digits.
bool Reached(const std::string& at, const std::string& now) {
  return at.size() == 6 && db::isDigits(at) && now >= at;
}

std::string TwoDigits(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

}  // namespace

std::string StatusClockText(const QDateTime& moment) {
  const QDate date = moment.date();
  const QTime time = moment.time();
  const int hour = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
  char year[8];
  std::snprintf(year, sizeof year, "%04d", date.year());
  return year + "년 "_cp949 + TwoDigits(date.month()) + "월 "_cp949 + TwoDigits(date.day()) +
         "일 "_cp949 + TwoDigits(hour) + ":" + TwoDigits(time.minute()) + ":" +
         TwoDigits(time.second()) + (time.hour() < 12 ? " AM" : " PM");
}

DailyClock::DailyClock(banks::BankServices& services, banks::BankList& banks,
                       control::BusinessDayCommands& commands, SharedSettings& settings,
                       std::function<void()> flushLogFile, QObject* parent)
    : QObject(parent),
      services_(services),
      banks_(banks),
      commands_(commands),
      settings_(settings),
      flushLogFile_(std::move(flushLogFile)) {
  const QDateTime moment = clock().now();
  marks_[dateText(moment)] = MarksAsAtStart(timeText(moment));
}

DailyClock::DayMarks DailyClock::MarksAsAtStart(const std::string& now) const {
  const ServerConfig& config = services_.config;
  DayMarks marks;
  marks.openDone = Reached(config.TransTime, now);
  marks.closeDone = config.RecvTime != kNoDailyClose && Reached(config.RecvTime, now);
  return marks;
}

DailyClock::DayMarks& DailyClock::MarksOf(const std::string& day, const std::string& now) {
  if (auto found = marks_.find(day); found != marks_.end()) return found->second;
  const bool later = marks_.empty() || day > marks_.rbegin()->first;
  while (marks_.size() >= kRememberedDays) marks_.erase(marks_.begin());
  return marks_[day] = later ? DayMarks{} : MarksAsAtStart(now);
}

void DailyClock::Timer1Timer() {
  const QDateTime moment = clock().now();
  emit clockTextChanged(QByteArray::fromStdString(StatusClockText(moment)));
  const std::string day = dateText(moment);
  const std::string now = timeText(moment);
  try {
    RunDailyJobs(day, now);
    LimitSocketLog();
    if (day != settings_.gbToday) ChangeDay(day);
  } catch (const std::exception& error) {
    // As any event's unhandled error: shown, and the next tick runs normally.
    dialogs().message(error.what());
  }
}

void DailyClock::RunDailyJobs(const std::string& day, const std::string& now) {
  const ServerConfig& config = services_.config;
  // Marked before running, so that neither a failure nor a tick served while one of its
  // message boxes is open runs it a second time.
  if (DayMarks& marks = MarksOf(day, now); !marks.openDone && Reached(config.TransTime, now)) {
    marks.openDone = true;
    banks::ResetBankDay(services_, banks_);
    commands_.OpenBusinessDay();
  }
  if (DayMarks& marks = MarksOf(day, now);
      !marks.closeDone && config.RecvTime != kNoDailyClose && Reached(config.RecvTime, now)) {
    marks.closeDone = true;
    commands_.CloseBusinessDay();
  }
}

void DailyClock::LimitSocketLog() {
  if (!socketLog_.lineCount || !socketLog_.clear) return;
  if (socketLog_.lineCount() > kMaxSocketLogLines) socketLog_.clear();
}

void DailyClock::ChangeDay(const std::string& day) {
  // Lines still pending belong to the day that ends.
  try {
    if (flushLogFile_) flushLogFile_();
  } catch (const std::exception& error) {
    services_.log.AddLog("Log file of " + settings_.gbToday +
                         " not written at the change of day: " + error.what());
  }
  settings_.gbToday = day;
}

}  // namespace kovo::schedule
