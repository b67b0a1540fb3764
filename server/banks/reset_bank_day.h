#pragma once
// The day reset of the bank records: at start-up, at the daily open time and at shut-down.

#include "server/banks/bank_list.h"
#include "server/banks/bank_services.h"

namespace kovo::banks {

// For every record whose service is not "VAS": today's STARTCMS row of its bank and firm set
// to 'N' (inserted when missing; an update error is ignored, an insert error logged with the
// statement). For every record: its four notice counters reloaded from today's notices of its
// bank (ReloadNoticeNumbers). No record's OpenStat changes. Other database errors, and a
// stored notice number that is not a whole number, reach the caller as db::Error. Main thread
// only.
void ResetBankDay(BankServices& services, BankList& banks);

}  // namespace kovo::banks
