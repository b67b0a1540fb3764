#pragma once
// Notice numbers as the notice tables hold them: six-digit text such as "000123", and the
// bank records' four counters of today's highest notice numbers.

#include <string>
#include <string_view>

#include "server/banks/bank_record.h"
#include "server/database/server_database.h"

namespace kovo::banks {

// The number a column holds: 0 for "" (no notice, or NULL), else its whole number. A value
// that is not a whole number throws db::Error, which ends the caller's event.
int NoticeNumberFromText(std::string_view text);

// Sets the record's four counters (deposit, virtual-account deposit, held-bill and
// transfer-failure notices) to the highest notice number of `day` stored for its bank, 0 where
// none is. The notice handlers find a bank's record by its code alone, so the counters count
// the bank's notices of every firm. Database errors and a stored number that is not a whole
// number reach the caller as db::Error.
void ReloadNoticeNumbers(database::ServerDatabase& database, TConfig& bank, const std::string& day);

}  // namespace kovo::banks
