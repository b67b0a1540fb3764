/*
 * Parses digits into an unsigned magnitude, checking for overflow against a sign-dependent limit
 * before each step, and negates the result without overflowing.
 */
#include "server/protocol/whole_number.h"

#include <limits>

#include "platform/db.h"

namespace kovo::protocol {

std::optional<std::int64_t> ParseWholeNumber(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  if (!db::isDigits(text.substr(pos))) return std::nullopt;

  // Accumulate the magnitude unsigned so that the most negative value still fits.
  const std::uint64_t limit = negative ? std::uint64_t{std::numeric_limits<std::int64_t>::max()} + 1
                                       : std::uint64_t{std::numeric_limits<std::int64_t>::max()};
  std::uint64_t magnitude = 0;
  for (; pos < text.size(); ++pos) {
    const unsigned digit = static_cast<unsigned>(text[pos] - '0');
    // The check runs before multiplying. For a positive value, 922337203685477580 followed by the
    // digit 8 fails because it exceeds (limit - 8) / 10 = 922337203685477579, while a final 7
    // passes and gives the int64 maximum.
    if (magnitude > (limit - digit) / 10) return std::nullopt;
    magnitude = magnitude * 10 + digit;
  }
  if (!negative) return static_cast<std::int64_t>(magnitude);
  if (magnitude == 0) return 0;
  // The value is negated as -(m - 1) - 1 because negating m directly would overflow when m is
  // 2^63.
  return -static_cast<std::int64_t>(magnitude - 1) - 1;
}

std::int64_t WholeNumberOr(std::string_view text, std::int64_t fallback) {
  return ParseWholeNumber(text).value_or(fallback);
}

}  // namespace kovo::protocol
