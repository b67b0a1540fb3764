#pragma once
// Reading whole numbers out of message fields and table columns. Fields are cp949 text, so a
// number is only ever digits: no locale, no hex, no exponent.

#include <cstdint>
#include <optional>
#include <string_view>

namespace kovo::protocol {

// The text as a 64-bit whole number: leading blanks, an optional sign, then one or more
// digits to the end. Anything else (a decimal point, letters, blanks after the digits) or a
// value outside the 64-bit range gives nullopt.
std::optional<std::int64_t> ParseWholeNumber(std::string_view text);

// The number, or `fallback` when the text does not hold one.
std::int64_t WholeNumberOr(std::string_view text, std::int64_t fallback);

}  // namespace kovo::protocol
