#pragma once
// Loading the trading-bank records at start-up.

#include "server/banks/bank_list.h"
#include "server/core/log.h"
#include "server/database/server_database.h"

namespace kovo::banks {

// Appends one record per distinct row of bank code, name, firm id, receiver id and bank kind
// of table bank, by bank code: not open, service "VAS" for a bank whose tr_gubuncode is
// exactly "Y" (else "QX2"), and its four notice counters from today's notices of that bank
// (ReloadNoticeNumbers; the deposit number is logged when there is one). Database errors reach
// the caller as db::Error.
void LoadBankList(database::ServerDatabase& database, Log& log, BankList& banks);

}  // namespace kovo::banks
