#pragma once
// Pieces of statement text that every maintenance statement writes the same way: identifiers in
// backticks, values quoted and escaped or, where a column takes a bare number, checked to be
// digits first, and NULL kept as NULL.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/db.h"

namespace kovo::admin {

// A value that must not reach a statement: a bare number that is not digits, or a date that is
// not eight digits. The message names the value.
class RefusedValue : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// Names in statements are quoted as identifiers.
using db::quoteIdentifier;

// Appends `value` to `sql`: NULL for nullopt, the digits themselves when `bare` (RefusedValue
// when the value is not digits, nullopt included), else quoting.quote(value).
void AppendValue(std::string& sql, const std::optional<std::string>& value, bool bare,
                 const db::Connection& quoting);

// True for "YYYYMMDD": exactly eight ASCII digits.
bool IsDateText(std::string_view text);

// An inclusive range of days as 'YYYYMMDD' texts, compared as text. Both ends are checked, so
// they may be written into statements.
class DateRange {
 public:
  // RefusedValue when either end is not eight digits.
  DateRange(std::string from, std::string to);

  const std::string& from() const { return from_; }
  const std::string& to() const { return to_; }

  // "`column` >= 'from' AND `column` <= 'to'".
  std::string condition(std::string_view column) const;

 private:
  std::string from_;
  std::string to_;
};

}  // namespace kovo::admin
