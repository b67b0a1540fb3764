/*
 * Writes values and date conditions into statement text. Throws RefusedValue for a bare value that
 * is not digits and for a range end that is not eight digits.
 */
#include "admin/copy/sql_text.h"

namespace kovo::admin {

void AppendValue(std::string& sql, const std::optional<std::string>& value, bool bare,
                 const db::Connection& quoting) {
  if (bare) {
    // A NULL for a bare column is refused too, not written as NULL. The message shows it as NULL.
    if (!value || !db::isDigits(*value)) {
      throw RefusedValue("not a bare number: [" + value.value_or("NULL") + "]");
    }
    sql += *value;
    return;
  }
  if (!value) {
    sql += "NULL";
    return;
  }
  sql += quoting.quote(*value);
}

bool IsDateText(std::string_view text) { return text.size() == 8 && db::isDigits(text); }

DateRange::DateRange(std::string from, std::string to)
    : from_(std::move(from)), to_(std::move(to)) {
  if (!IsDateText(from_) || !IsDateText(to_)) {
    throw RefusedValue("not a date range: [" + from_ + "] [" + to_ + "]");
  }
}

std::string DateRange::condition(std::string_view column) const {
  const std::string quoted = quoteIdentifier(column);
  // The ends go in without quote(), because the constructor admits only eight digits.
  return quoted + " >= '" + from_ + "' AND " + quoted + " <= '" + to_ + "'";
}

}  // namespace kovo::admin
