#pragma once
// Reserving a range of today's message numbers for a client of the object service.

#include "platform/db.h"
#include "server/core/busy_flags.h"
#include "server/core/log.h"

namespace kovo::numbering {

// Reserves `count` message numbers of today in table descalloc on the client's own connection
// and returns the highest number handed out before: the client uses result + 1 to
// result + count (0 is returned when today had no numbers yet).
//
//   -1  numbering is busy (the flag is taken; no wait), or another writer moved the counter
//       since it was read. The client asks again.
//   -2  the insert, update or a commit failed (rolled back), or the request is refused with a
//       log line: count below 1, or a range that would pass 999999.
//
// An error of the first read reaches the caller as db::Error. The flag is taken with one atomic
// step and freed on every path. Safe on any thread that owns `connection`.
int ReserveNumberRange(db::Connection& connection, int count, Log& log,
                       BusyFlag& flag = gbDescLock);

}  // namespace kovo::numbering
