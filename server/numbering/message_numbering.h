#pragma once
// Today's message numbers from table descalloc, shared with the object service's clients.

#include <functional>

#include "platform/db.h"
#include "server/core/busy_flags.h"
#include "server/core/log.h"

namespace kovo::numbering {

// Hands out the next message number of today on one connection (the server's Mydb1).
//
// GetNextDescNo waits up to 2000 ms for the busy flag (polling; no events are processed), holds
// it while it reads the counter and moves it on with an update that succeeds only if nobody
// moved it since the read, and frees it on every path. It returns the new number, or -1 when
// the flag stayed taken, another writer moved the counter first, a statement failed (logged),
// or today's numbers are used up (logged). One number is reserved whatever Count says; every
// caller passes 1. Callers retry through ReserveMessageNumber, never without a bound.
//
// Thread: one object per connection; the flag is what several objects share.
class MessageNumbering {
 public:
  static constexpr int kFlagWaitMs = 2000;

  MessageNumbering(db::Connection& connection, Log& log, BusyFlag& flag = gbDescLock);

  int GetNextDescNo(int Count = 1);

  // Runs after the counter is read and before it is updated. Tests play another writer here.
  void SetBeforeUpdateHook(std::function<void()> hook) { beforeUpdate_ = std::move(hook); }

 private:
  bool TakeFlagWithin(int waitMs);

  db::Connection& connection_;
  Log& log_;
  BusyFlag& flag_;
  std::function<void()> beforeUpdate_;
};

// Asks GetNextDescNo up to `attempts` times and returns the first number it gives. When none
// comes, logs one line and returns -1: the caller then drops the message it was building, so a
// lasting database fault cannot hold the main thread.
int ReserveMessageNumber(MessageNumbering& numbering, Log& log, int attempts = 5);

}  // namespace kovo::numbering
