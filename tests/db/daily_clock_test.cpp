/*
 * Drives DailyClock one tick at a time with the fixture's manual clock. TickAt sets the time and
 * calls Timer1Timer directly, and counting the queued 0800100 and 0800300 messages shows how many
 * opens and closes ran. The tests pin the schedule: an open at or after TransTime and a close at
 * or after RecvTime, each at most once a day, nothing for a time already past at start-up, and no
 * repeats when the clock goes back. They also cover the change of day, which flushes the ending
 * day's log before gbToday moves on, the status clock text and the socket log limit.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/text.h"
#include "server/logging/server_log.h"
#include "server/schedule/daily_clock.h"
#include "tests/db/control_fixture.h"

namespace kovo::schedule {
namespace {

const QDate kDay(2024, 3, 15);
const QDate kNextDay(2024, 3, 16);

class DailyClockTest : public control::ControlFixture {
 protected:
  // Starting at 07:00 puts the clock ahead of both times; with two banks, each open or close
  // queues two messages.
  DailyClockTest() : ControlFixture(QDateTime(kDay, QTime(7, 0, 0))) {
    config_.TransTime = "080000";
    config_.RecvTime = "170000";
    settings_.gbToday = "20240315";
    AddRecord("20", "F20", "RCV20", "QX2");
    AddRecord("04", "F04", "RCV04", "VAS");
  }

  // The clock as the window creates it once start-up has run, at the current time.
  DailyClock& StartClock() {
    // The flush callback records gbToday before running flush_, which lets tests see that the
    // flush happens while gbToday still names the ending day.
    dailyClock_ = std::make_unique<DailyClock>(services_, banks_, commands_, settings_, [this] {
      flushedDays_.push_back(settings_.gbToday);
      if (flush_) flush_();
    });
    return *dailyClock_;
  }
  void SetTime(QTime time, QDate date = kDay) { clock_.set(QDateTime(date, time)); }
  void TickAt(QTime time, QDate date = kDay) {
    SetTime(time, date);
    // Calls the timer handler directly, so no event loop or real timer is involved.
    dailyClock_->Timer1Timer();
  }
  // Business opens and closes queued so far.
  int Count(const char* code) const {
    int count = 0;
    // The comparison adds 1 for each matching message code.
    for (const std::string& message : Queued()) count += message.substr(58, 7) == code;
    return count;
  }
  int Opens() const { return Count("0800100"); }
  int Closes() const { return Count("0800300"); }

  SharedSettings settings_;
  std::unique_ptr<DailyClock> dailyClock_;
  std::vector<std::string> flushedDays_;  // gbToday at each flush
  std::function<void()> flush_;
};

struct Step {
  QTime time;
  int opens;  // queued so far after the tick (two banks: 2 per open)
  int closes;
};

TEST_F(DailyClockTest, OpenAndCloseRunOncePerDayAtOrAfterTheirTimes) {
  struct Scenario {
    const char* name;
    const char* recvTime;
    std::vector<Step> steps;
  };
  // The skipped-seconds scenario still fires at 08:00:03 and 17:00:02, so the rule is "at or
  // after", not equality. "000000" turns the daily close off, and "17:00", which is not six
  // digits, gives no close either.
  const Scenario scenarios[] = {
      {"on the second",
       "170000",
       {{QTime(7, 59, 59), 0, 0},
        {QTime(8, 0, 0), 2, 0},
        {QTime(8, 0, 1), 2, 0},
        {QTime(16, 59, 59), 2, 0},
        {QTime(17, 0, 0), 2, 2},
        {QTime(17, 0, 1), 2, 2},
        {QTime(23, 59, 59), 2, 2}}},
      {"seconds skipped by a busy thread",
       "170000",
       {{QTime(7, 59, 59), 0, 0},
        {QTime(8, 0, 3), 2, 0},
        {QTime(8, 0, 4), 2, 0},
        {QTime(12, 0, 0), 2, 0},
        {QTime(16, 59, 58), 2, 0},
        {QTime(17, 0, 2), 2, 2},
        {QTime(17, 0, 3), 2, 2}}},
      {"no daily close",
       "000000",
       {{QTime(8, 0, 0), 2, 0}, {QTime(17, 0, 0), 2, 0}, {QTime(23, 59, 59), 2, 0}}},
      {"close time not six digits", "17:00", {{QTime(8, 0, 0), 2, 0}, {QTime(17, 0, 0), 2, 0}}},
  };
  for (const Scenario& scenario : scenarios) {
    SCOPED_TRACE(scenario.name);
    // Clearing the queue and restarting the clock at 07:00 makes each scenario start from zero
    // counts and an unhandled day.
    queue_.Clear();
    config_.RecvTime = scenario.recvTime;
    SetTime(QTime(7, 0, 0));
    StartClock();
    for (const Step& step : scenario.steps) {
      SCOPED_TRACE(step.time.toString().toStdString());
      TickAt(step.time);
      EXPECT_EQ(Opens(), step.opens);
      EXPECT_EQ(Closes(), step.closes);
    }
  }
  EXPECT_TRUE(dialogs_.shown().empty());
}

TEST_F(DailyClockTest, TheOpenResetsTheBanksDayFirst) {
  StartClock();
  TickAt(QTime(8, 0, 1));
  // Only the non-"VAS" bank gets today's row; the time is that of the (late) tick.
  EXPECT_EQ(Rows("select BANKID, FIRMID, RECEIVEDATE, RECEIVETIME, OPENSTAT from startcms"),
            std::vector<std::string>{"20|F20|20240315|080001|N"});
  // Owed to the network, they wait bank by bank.
  EXPECT_EQ(QueuedKinds(), (std::vector<std::string>{"04:0800100", "20:0800100"}));
  // Both opens are queued with a single arming request.
  EXPECT_EQ(armed_, 1);
}

TEST_F(DailyClockTest, StartedAfterTheTimesRunsNothingThatDay) {
  // Started at 09:00, after TransTime: the open is not run, but the 17:00 close still queues two
  // messages.
  SetTime(QTime(9, 0, 0));
  StartClock();  // start-up has queued the opens already
  for (QTime time : {QTime(9, 0, 1), QTime(16, 59, 59), QTime(17, 0, 0)}) TickAt(time);
  EXPECT_EQ(Opens(), 0);
  EXPECT_EQ(Closes(), 2);

  // A clock started at 18:00, after both times, runs nothing for the rest of that day.
  queue_.Clear();
  SetTime(QTime(18, 0, 0));
  StartClock();
  TickAt(QTime(18, 0, 1));
  EXPECT_TRUE(queue_.empty());

  // The next day runs both.
  TickAt(QTime(0, 0, 0), kNextDay);
  TickAt(QTime(8, 0, 0), kNextDay);
  TickAt(QTime(17, 0, 0), kNextDay);
  EXPECT_EQ(Opens(), 2);
  EXPECT_EQ(Closes(), 2);
}

// Going back to 07:30 and forward to 08:00 does not reopen. Later, the 16:00 and 17:00:05 ticks of
// kDay fall on a day already handled: no second close is queued, and the next day's open is not
// repeated.
TEST_F(DailyClockTest, AClockSetBackRepeatsNothing) {
  StartClock();
  TickAt(QTime(8, 0, 0));
  TickAt(QTime(7, 30, 0));
  TickAt(QTime(8, 0, 0));
  EXPECT_EQ(Opens(), 2);

  TickAt(QTime(17, 0, 0));
  TickAt(QTime(8, 0, 0), kNextDay);
  EXPECT_EQ(Opens(), 4);
  // Back to a day already handled, and forward again.
  TickAt(QTime(16, 0, 0));
  TickAt(QTime(17, 0, 5));
  TickAt(QTime(8, 0, 1), kNextDay);
  EXPECT_EQ(Opens(), 4);
  EXPECT_EQ(Closes(), 2);
}

TEST_F(DailyClockTest, AFailedOpenIsShownAndNotRetried) {
  StartClock();
  // Dropping startcms makes the open's bank reset fail, so no open is queued; the error, which
  // names the table, is shown once and not retried on the next tick.
  db_.connection().exec("drop table startcms");

  TickAt(QTime(8, 0, 0));
  ASSERT_EQ(dialogs_.texts().size(), 1u);
  EXPECT_NE(dialogs_.texts()[0].find("startcms"), std::string::npos) << dialogs_.texts()[0];
  TickAt(QTime(8, 0, 1));
  EXPECT_EQ(dialogs_.texts().size(), 1u);
  EXPECT_TRUE(queue_.empty());

  // Later ticks do the rest of their work.
  TickAt(QTime(17, 0, 0));
  EXPECT_EQ(Closes(), 2);
  TickAt(QTime(0, 0, 0), kNextDay);
  EXPECT_EQ(settings_.gbToday, "20240316");
}

// The flush runs once, on the first tick of the new day, while gbToday is still 20240315.
TEST_F(DailyClockTest, TheChangeOfDayFlushesTheEndingDayFirst) {
  StartClock();
  TickAt(QTime(23, 59, 59));
  EXPECT_TRUE(flushedDays_.empty());

  TickAt(QTime(0, 0, 0), kNextDay);
  EXPECT_EQ(flushedDays_, std::vector<std::string>{"20240315"});
  EXPECT_EQ(settings_.gbToday, "20240316");
  TickAt(QTime(0, 0, 1), kNextDay);
  EXPECT_EQ(flushedDays_.size(), 1u);

  // A flush that fails is logged; the day changes all the same.
  flush_ = [] { throw std::runtime_error("disk full"); };
  TickAt(QTime(0, 0, 0), QDate(2024, 3, 17));
  EXPECT_EQ(settings_.gbToday, "20240317");
  EXPECT_EQ(log_.lines().back(),
            "Log file of 20240316 not written at the change of day: disk full");
  EXPECT_TRUE(dialogs_.shown().empty());
}

TEST_F(DailyClockTest, PendingLinesOfTheRunningLogGoToTheEndingDaysFile) {
  TestConfigFolder home;
  settings_.gbExePath = home.path() + "/";
  logging::ServerLog serverLog(settings_);
  flush_ = [&] { serverLog.FlushLogFile(); };
  StartClock();

  // A line from another thread waits for the main thread.
  SetTime(QTime(23, 59, 59));
  // join ensures the line has been added before the check; it stays pending in LogList until the
  // main thread's flush.
  std::thread([&] { serverLog.AddLog("late line"); }).join();
  ASSERT_EQ(serverLog.LogList().size(), 1u);

  // The midnight tick writes the pending line to the ending day's file, stamped with its 23:59:59
  // time and ended with CRLF; no file is made for the new day, and the list is emptied.
  TickAt(QTime(0, 0, 0), kNextDay);

  namespace fs = std::filesystem;
  const fs::path folder = fs::path(home.path()) / "Log";
  std::ifstream file(folder / "Log20240315.Txt", std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  EXPECT_EQ(content.str(), "[ 2024:03:15 23:59:59 ][late line]\r\n");
  EXPECT_FALSE(fs::exists(folder / "Log20240316.Txt"));
  EXPECT_TRUE(serverLog.LogList().empty());
}

TEST_F(DailyClockTest, StatusTextAndSocketLogLimit) {
  struct Case {
    QTime time;
    const char* text;  // UTF-8
  };
  // Twelve-hour form: 15:15 gives 03 PM, 00:05 gives 12 AM, 12:00 gives 12 PM and 11:59:59 stays
  // AM.
  const Case cases[] = {
      {QTime(15, 15, 42), "2024년 03월 15일 03:15:42 PM"},
      {QTime(0, 5, 9), "2024년 03월 15일 12:05:09 AM"},
      {QTime(12, 0, 0), "2024년 03월 15일 12:00:00 PM"},
      {QTime(11, 59, 59), "2024년 03월 15일 11:59:59 AM"},
  };
  for (const Case& c : cases) {
    // The expected text is written in UTF-8 and converted to CP949 for the comparison.
    EXPECT_EQ(StatusClockText(QDateTime(kDay, c.time)), text::toCp949(c.text));
  }
  EXPECT_EQ(StatusClockText(QDateTime(QDate(2004, 7, 9), QTime(15, 15, 42))),
            "2004년 07월 09일 03:15:42 PM"_cp949);

  DailyClock& clock = StartClock();
  std::vector<QByteArray> shown;
  QObject::connect(&clock, &DailyClock::clockTextChanged,
                   [&](const QByteArray& text) { shown.push_back(text); });
  int lines = 1000;
  int cleared = 0;
  // The limit is passed as 1000: at exactly 1000 lines nothing is cleared, and at 1001 the clear
  // callback runs once.
  clock.SetSocketLog({[&] { return lines; }, [&] { ++cleared; }});

  TickAt(QTime(7, 0, 1));
  EXPECT_EQ(cleared, 0);
  lines = 1001;
  TickAt(QTime(7, 0, 2));
  EXPECT_EQ(cleared, 1);
  // Each tick emits the clock text once, so two ticks give two texts.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].toStdString(), "2024년 03월 15일 07:00:02 AM"_cp949);
}

}  // namespace
}  // namespace kovo::schedule
