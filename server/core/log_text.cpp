/*
 * Rewrites each byte below 0x20, and 0x7F, as backslash, x and two hex digits, and copies every
 * other byte; text with no such byte comes back unchanged.
 */
#include "server/core/log_text.h"

#include <algorithm>

namespace kovo {
namespace {

bool IsControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

}  // namespace

std::string LogText(std::string_view text) {
  if (std::none_of(text.begin(), text.end(), IsControl)) return std::string(text);
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  escaped.reserve(text.size() + 16);
  for (const char c : text) {
    if (!IsControl(c)) {
      escaped += c;
      continue;
    }
    const auto byte = static_cast<unsigned char>(c);
    // A newline, 0x0A, has high nibble 0 and low nibble A, so it is written as the four characters
    // \x0A.
    escaped += "\\x";
    escaped += kHex[byte >> 4];
    escaped += kHex[byte & 0x0F];
  }
  return escaped;
}

}  // namespace kovo
