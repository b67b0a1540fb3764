#pragma once
// Asking the network again for the previous business day's notices once a bank is open.

#include "server/banks/bank_record.h"
#include "server/banks/bank_services.h"

namespace kovo::banks {

// Queues four re-requests (deposit, virtual-account deposit, held-bill and transfer-failure
// notices) for the last day before today with a STARTCMS row of the bank, each from the next
// number after the highest one stored for that day ("000001" when none is), then applies the
// send queue's arming rule. Nothing for a bank that has no earlier day, nor for the
// virtual-account banks 04, 11 and 26. When no message number can be had, the re-requests not
// yet queued are dropped with a log line; a kind whose day ends at number 999999 is skipped
// with a log line. Database errors reach the caller as db::Error.
void RequestPrevDayNotices(BankServices& services, const TConfig& Bank);

}  // namespace kovo::banks
