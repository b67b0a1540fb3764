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

}  // namespace
}  // namespace kovo
