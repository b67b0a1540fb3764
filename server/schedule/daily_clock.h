#pragma once
// The server's one-second clock: the status-bar time, the daily business open and close, the
// socket log's size limit and the change of day of the running log.

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <cstddef>
#include <functional>
#include <map>
#include <string>

#include "server/banks/bank_list.h"
#include "server/banks/bank_services.h"
#include "server/control/business_day_commands.h"
#include "server/core/shared_settings.h"

namespace kovo::schedule {

// "2004년 07월 09일 03:15:42 PM" (cp949): the date, then the time on a 12-hour clock.
std::string StatusClockText(const QDateTime& moment);

// The server's Timer1 calls Timer1Timer every second; the clock reads the time from
// kovo::clock(). Each tick, in order:
//   - clockTextChanged with the status-bar text;
//   - the business open (ResetBankDay, then the open command) once the config's TransTime is
//     reached, and the business close once RecvTime is reached (never when it is "000000");
//   - the socket log cleared when it holds more than 1000 lines;
//   - on a new date: the running log flushed to the ending day's file, then gbToday moves on.
//
// The open and the close each run at most once per date, also when no tick fell in their
// exact second (a busy main thread), and are marked done before they run, so a failure is not
// retried every second. The close loses nothing by that: the commands queue its work whole
// before any of it runs and owe it, through any passing database error, until its messages are
// built and queued. The date the clock is created on, and an earlier date the clock is set
// back to, start with whatever time has already passed marked done: start-up has already sent
// the opens, and a day is not caught up after the fact. A later date starts with nothing done.
// A time that is not six digits never runs.
//
// An error of the open or the close ends that tick's work and is shown as a message box; a
// failing flush is logged and the day changes anyway. Main thread only. Create it once the
// config row has been read.
class DailyClock : public QObject {
  Q_OBJECT

 public:
  static constexpr int kMaxSocketLogLines = 1000;

  // What the clock may do to the window's socket log.
  struct SocketLog {
    std::function<int()> lineCount;
    std::function<void()> clear;
  };

  DailyClock(banks::BankServices& services, banks::BankList& banks,
             control::BusinessDayCommands& commands, SharedSettings& settings,
             std::function<void()> flushLogFile, QObject* parent = nullptr);

  void SetSocketLog(SocketLog socketLog) { socketLog_ = std::move(socketLog); }

  void Timer1Timer();

 signals:
  // The status-bar text (cp949).
  void clockTextChanged(const QByteArray& text);

 private:
  struct DayMarks {
    bool openDone = false;
    bool closeDone = false;
  };

  // Marks of a day whose times up to `now` are taken as already handled.
  DayMarks MarksAsAtStart(const std::string& now) const;
  DayMarks& MarksOf(const std::string& day, const std::string& now);
  void RunDailyJobs(const std::string& day, const std::string& now);
  void LimitSocketLog();
  void ChangeDay(const std::string& day);

  banks::BankServices& services_;
  banks::BankList& banks_;
  control::BusinessDayCommands& commands_;
  SharedSettings& settings_;
  std::function<void()> flushLogFile_;
  SocketLog socketLog_;
  // "yyyyMMdd" -> what ran that day; the few latest days are kept.
  std::map<std::string, DayMarks> marks_;
};

}  // namespace kovo::schedule
