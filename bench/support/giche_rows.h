#pragma once
// General-transfer rows for benchmarks: `rows` rows of one send date numbered 1..rows, every
// column the builders and the answers use filled. Every other row carries its payee's name in
// cp949 (Korean) and leaves Dummy NULL, so conversions and NULLs are part of every result.
// One INSERT ... SELECT over the server's number sequence.

#include <string>

#include "platform/db.h"

namespace kovo::bench {

struct GicheFill {
  int rows = 0;
  std::string sendDate;      // YYYYMMDD
  std::string srFlag = "1";  // '1' waiting to be sent, '2' acknowledged, ...
  std::string cfmid = "USER01";
};

void FillGicheRows(db::Connection& connection, const GicheFill& fill);

// Today as YYYYMMDD, as the server takes it.
std::string TodayText();

}  // namespace kovo::bench
