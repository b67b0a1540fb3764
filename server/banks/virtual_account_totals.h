#pragma once
// A firm's virtual-account deposits of one day, as the network's totals messages carry them:
// the deposits (table deposit, gubun "11" and "12") and their cancellations ("13" and "14"),
// each counted and summed. The end-of-day total the server sends (0300400) and its answer to the
// network's totals request (0310400) read the same statement.

#include <string>
#include <string_view>

#include "platform/db.h"

namespace kovo::banks {

// Counts and sums as the statement gives them, "0" where it gives no row. The sums are exact
// decimal digits, however large. A sum of prices that are all NULL is NULL, read as "".
struct VirtualAccountTotals {
  std::string depositCount = "0";
  std::string depositSum = "0";
  std::string cancelCount = "0";
  std::string cancelSum = "0";
  bool any = false;  // a deposit or a cancellation was found
};

// The statement of `firmId`'s totals on `date` (YYYYMMDD), values escaped on `connection`: one
// row "ich" for the deposits and one "cnl" for the cancellations, each only where there are any.
std::string VirtualAccountTotalsStatement(const db::Connection& connection, std::string_view firmId,
                                          std::string_view date);

// The totals from the rows of that statement.
VirtualAccountTotals ReadVirtualAccountTotals(db::Result& rows);

}  // namespace kovo::banks
