#pragma once
// Applying a business-open state change reported by a message.

#include "server/banks/bank_list.h"
#include "server/banks/bank_services.h"
#include "server/protocol/message.h"

namespace kovo::banks {

// Applies NewStat to the records whose BankID equals the message's bank code and whose trimmed
// FirmID equals its trimmed firm id, in list order:
//   'E' or 'N': the first such record takes the state; nothing is written.
//   'Y' on a record already 'Y': nothing at all happens.
//   otherwise today's STARTCMS row of every such record is written (an error of the statement
//   itself logged), on 'Y' the previous day's notices are asked for again, and then the record
//   takes the state.
// The response code of the message is not looked at; Flag has no effect. An error of the
// STARTCMS read, and a passing error of the database (db::isPassing) in its write or the
// previous-day look-ups, reach the caller as db::Error with the record's state unchanged, so
// the same message tried again does the whole once more. Main thread only.
void UpdateBankOpenStat(BankServices& services, BankList& banks, const protocol::Message& Msg,
                        char NewStat, char Flag);

}  // namespace kovo::banks
