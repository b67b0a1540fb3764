#include "server/numbering/message_numbering.h"

#include <charconv>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "server/numbering/message_number_limit.h"

namespace kovo::numbering {

MessageNumbering::MessageNumbering(db::Connection& connection, Log& log, BusyFlag& flag)
    : connection_(connection), log_(log), flag_(flag) {}

bool MessageNumbering::TakeFlagWithin(int waitMs) {
  // The holder is another thread (an object-service client), so a short sleep lets it finish.
  // The wait is measured on the injected clock; a wall-clock bound as well keeps a clock that
  // does not move (a set test clock) from holding the main thread for ever.
  const qint64 deadline = clock().ticksMs() + waitMs;
  const auto wallDeadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs) * 10;
  for (;;) {
    if (flag_.TryTake()) return true;
    if (clock().ticksMs() >= deadline) return false;
    if (std::chrono::steady_clock::now() >= wallDeadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

int MessageNumbering::GetNextDescNo(int /*Count*/) {
  const std::string today = todayText();
  const std::string select = "select maxdescno from descalloc where descdate = '" + today + "'";

  if (!TakeFlagWithin(kFlagWaitMs)) return -1;
  BusyFlagHold hold(flag_);

  std::int64_t n = 0;
  std::string write;
  try {
    db::Result result = connection_.query(select);
    if (!result.next()) {
      write = "INSERT INTO DescAlloc (MaxDescNo, DescDate) Values (1,'" + today + "')";
    } else {
      // n goes into the statement without quotes.
      const std::string value = result.value("maxdescno");
      if (!db::isDigits(value) ||
          std::from_chars(value.data(), value.data() + value.size(), n).ec != std::errc()) {
        log_.AddLog("Message number counter of " + today + " is not a number: [" + value + "]");
        return -1;
      }
      if (n >= kMaxMessageNumber) {
        log_.AddLog("Message numbers of " + today + " are used up at " + std::to_string(n));
        return -1;
      }
      write =
          "update descalloc set maxdescno = maxdescno + 1 where MaxDescNo = " + std::to_string(n) +
          " and descDate = '" + today + "'";
    }
    connection_.exec("commit");
  } catch (const db::Error& error) {
    log_.AddLog("Message number counter not read: " + db::describe(error));
    return -1;
  }

  if (beforeUpdate_) beforeUpdate_();

  std::uint64_t changed = 0;
  try {
    changed = connection_.exec(write);
  } catch (const db::Error& error) {
    try {
      connection_.exec("rollBack");
    } catch (const db::Error&) {
      // The update failed already; the answer stays -1 either way.
    }
    log_.AddLog("Message number counter not moved: " + db::describe(error));
    return -1;
  }
  // No row changed: another writer moved the counter since the read.
  if (changed == 0) return -1;

  try {
    connection_.exec("commit");
  } catch (const db::Error& error) {
    log_.AddLog("Message number counter not committed: " + db::describe(error));
    return -1;
  }
  return static_cast<int>(n + 1);
}

int ReserveMessageNumber(MessageNumbering& numbering, Log& log, int attempts) {
  for (int attempt = 0; attempt < attempts; ++attempt) {
    const int number = numbering.GetNextDescNo(1);
    if (number != -1) return number;
  }
  log.AddLog("No message number after " + std::to_string(attempts) + " attempts");
  return -1;
}

}  // namespace kovo::numbering
