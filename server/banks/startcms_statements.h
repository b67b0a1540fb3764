#pragma once
// Statements on table STARTCMS, the business-open state per bank, firm and day. Values taken
// from the bank records are escaped on `connection`; the dates and times are the caller's.

#include <string>

#include "platform/db.h"
#include "server/banks/bank_record.h"

namespace kovo::banks {

// Today's row of the record's bank and firm.
std::string SelectStartCmsRow(const db::Connection& connection, const TConfig& bank,
                              const std::string& today);

// Sets today's row to `openStat` (a bank that has become open).
std::string UpdateStartCmsOpenStat(const db::Connection& connection, const TConfig& bank,
                                   char openStat, const std::string& today, const std::string& now);

// Sets today's row back to 'N' (the day reset).
std::string ResetStartCmsOpenStat(const db::Connection& connection, const TConfig& bank,
                                  const std::string& today, const std::string& now);

// Today's row of the record's bank and firm, with `sendId` as sender.
std::string InsertStartCmsRow(const db::Connection& connection, const TConfig& bank,
                              const std::string& sendId, char openStat, const std::string& today,
                              const std::string& now);

}  // namespace kovo::banks
