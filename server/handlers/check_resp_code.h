#pragma once
// Whether a liquor-tax transfer result answer carries a definitive result for its transfer.

#include <string>
#include <string_view>

#include "server/core/log.h"

namespace kovo::handlers {

// `bankId` is the answer's bank code, `headCd` its response code and `procCd` its process
// result. True when the transfer row should take `procCd` as its result; bank 21 reports a
// failure in the response code alone, so for it a non-"0000" response code replaces `procCd`.
// Logs both codes first.
bool CheckRespCode(Log& log, std::string_view bankId, std::string_view headCd, std::string& procCd);

}  // namespace kovo::handlers
