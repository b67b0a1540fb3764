#include "platform/clock.h"

#include <gtest/gtest.h>

namespace kovo {
namespace {

TEST(ClockTest, ManualClockCrossesMidnightAndTicksNeverGoBack) {
  ManualClock manual(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59)));
  ScopedClock guard(manual);

  EXPECT_EQ(todayText(), "20240229");
  EXPECT_EQ(nowTimeText(), "235959");
  const qint64 start = clock().ticksMs();

  manual.advanceMs(1500);
  EXPECT_EQ(todayText(), "20240301");
  EXPECT_EQ(nowTimeText(), "000000");
  EXPECT_EQ(clock().ticksMs() - start, 1500);

  manual.set(QDateTime(QDate(2024, 1, 1), QTime(13, 5, 9)));  // the day goes back, ticks do not
  EXPECT_EQ(nowTimeText(), "130509");
  EXPECT_EQ(clock().ticksMs() - start, 1500);
}

// A stamp keeps its texts within a second and follows the clock as soon as the second changes,
// forward over midnight or back.
TEST(ClockTest, SecondStampFollowsEveryChangeOfSecond) {
  ManualClock manual(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 100)));
  ScopedClock guard(manual);
  SecondStamp stamp;
  const struct {
    qint64 advanceMs;
    const char* date;
    const char* time;
  } steps[] = {
      {0, "20240229", "235958"},   {850, "20240229", "235958"}, {100, "20240229", "235959"},
      {900, "20240229", "235959"}, {100, "20240301", "000000"},
  };
  for (const auto& step : steps) {
    manual.advanceMs(step.advanceMs);
    stamp.refresh();
    EXPECT_EQ(stamp.date(), step.date) << step.time;
    EXPECT_EQ(stamp.time(), step.time);
  }
  manual.set(QDateTime(QDate(2024, 1, 1), QTime(13, 5, 9)));
  stamp.refresh();
  EXPECT_EQ(stamp.date(), "20240101");
  EXPECT_EQ(stamp.time(), "130509");
}

}  // namespace
}  // namespace kovo
