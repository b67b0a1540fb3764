/*
 * Reserves a block of today's message numbers in descalloc for an object-service client. It takes
 * the shared busy flag without waiting and reads today's highest counter. It then either inserts a
 * first row or moves the counter on with an update that matches only the value it read, and
 * commits. Refusals and failed statements come back as -2 and a busy or raced counter as -1. An
 * error in the first read is not caught here.
 */
#include "server/numbering/number_range_reservation.h"

#include <charconv>
#include <cstdint>
#include <string>

#include "platform/clock.h"
#include "server/numbering/message_number_limit.h"

namespace kovo::numbering {

int ReserveNumberRange(db::Connection& connection, int count, Log& log, BusyFlag& flag) {
  // A count below 1 would move the counter back and hand out numbers twice.
  if (count < 1) {
    log.AddLog("Message number range refused: count " + std::to_string(count));
    return -2;
  }
  const std::string today = todayText();

  // Unlike MessageNumbering, it does not poll: a taken flag gives -1 at once.
  if (!flag.TryTake()) return -1;
  BusyFlagHold hold(flag);

  db::Result result = connection.query(
      "select max(maxdescno) as maxdescno from descalloc where descdate = '" + today + "'");
  const std::string maximum = result.next() ? result.value("maxdescno") : std::string();

  std::int64_t previous = 0;
  std::string write;
  // An empty maximum means an insert holding `count`, so numbers 1 to `count` go out and
  // `previous` stays 0.
  if (maximum.empty()) {
    write = "insert into descalloc(maxdescno, descdate) values(" + std::to_string(count) + ",'" +
            today + "')";
  } else {
    // The maximum goes into the statement without quotes.
    if (!db::isDigits(maximum) ||
        std::from_chars(maximum.data(), maximum.data() + maximum.size(), previous).ec !=
            std::errc()) {
      log.AddLog("Message number counter of " + today + " is not a number: [" + maximum + "]");
      return -2;
    }
    // Example: with the maximum at 120 and count 5, the row becomes 125 only if it still holds
    // 120; the result is 120, and the client uses 121 to 125.
    write = "update descalloc set maxdescno = maxdescno + " + std::to_string(count) +
            " where descdate  = '" + today + "'" + "   and maxdescno = " + std::to_string(previous);
  }
  // With 999990 already used, a count of 9 reaches 999999 and passes, while a count of 10 is
  // refused.
  if (previous + count > kMaxMessageNumber) {
    log.AddLog("Message number range refused: " + std::to_string(previous) + " + " +
               std::to_string(count) + " passes " + std::to_string(kMaxMessageNumber));
    return -2;
  }

  try {
    connection.exec("commit");
    // Zero changed rows means the counter no longer holds `previous`.
    if (connection.exec(write) == 0) return -1;  // another writer moved the counter
    connection.exec("commit");
  } catch (const db::Error&) {
    try {
      connection.exec("rollback");
    } catch (const db::Error&) {
      // The reservation failed already; the answer stays -2 either way.
    }
    return -2;
  }
  return static_cast<int>(previous);
}

}  // namespace kovo::numbering
