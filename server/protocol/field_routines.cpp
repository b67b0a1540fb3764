/*
 * Fixed-width text helpers for protocol fields: padding or cutting to a width, wrapping in or
 * stripping the shift-out and shift-in bytes, trimming, deleting one character, and grouping an
 * amount's digits by thousands. Each returns a new string, except MoveChars, which copies count
 * bytes into the caller's buffer.
 */
#include "server/protocol/field_routines.h"

#include <cstdint>

#include "platform/text.h"
#include "server/protocol/whole_number.h"

namespace kovo::protocol {
namespace {

bool IsHighByte(char c) { return static_cast<unsigned char>(c) >= 128; }

// Text at least width long is cut to its first width bytes. Shorter text is filled on the side
// away from its alignment: "12" at width 5 with '0', right-aligned, gives "00012".
std::string Pad(std::string_view text, int width, bool leftAlign, char filler) {
  if (width <= 0) return std::string();
  const auto size = static_cast<std::size_t>(width);
  if (text.size() >= size) return std::string(text.substr(0, size));
  std::string fill(size - text.size(), filler);
  return leftAlign ? std::string(text) + fill : fill + std::string(text);
}

}  // namespace

std::string Spaces(int count) { return count > 0 ? std::string(count, ' ') : std::string(); }

std::string Zeros(int count) { return count > 0 ? std::string(count, '0') : std::string(); }

std::string PadSpace(std::string_view text, int width, bool leftAlign) {
  return Pad(text, width, leftAlign, ' ');
}

std::string PadZero(std::string_view text, int width, bool leftAlign) {
  return Pad(text, width, leftAlign, '0');
}

// The two shift bytes take two of the width: width 6 pads the text to 4 bytes between them. A
// width below 3 leaves only the two shift bytes.
std::string WrapSoSi(std::string_view text, int width) {
  std::string wrapped(1, kShiftOut);
  if (width >= 3) wrapped += PadSpace(text, width - 2, true);
  wrapped += kShiftIn;
  return wrapped;
}

std::string StripSoSi(std::string_view text) { return DelChar(DelChar(text, kShiftOut), kShiftIn); }

std::string TrimHangul(std::string_view text) {
  // Bytes up to the space, control characters included, are trimmed from both ends.
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  const std::string_view trimmed = text.substr(begin, end - begin);
  // A single byte of 128 or more left after trimming yields an empty string rather than going on
  // to blankBrokenCharacters.
  if (trimmed.size() == 1 && IsHighByte(trimmed[0])) return std::string();
  return text::blankBrokenCharacters(trimmed);
}

std::string DelChar(std::string_view text, char ch) {
  std::string kept;
  kept.reserve(text.size());
  for (char c : text) {
    if (c != ch) kept += c;
  }
  return kept;
}

std::string RemoveChar(std::string_view text, char ch) { return DelChar(text, ch); }

std::optional<std::string> FormatAmount(std::string_view amount) {
  // An empty amount stays empty, and text that ParseWholeNumber refuses gives nullopt.
  if (amount.empty()) return std::string();
  const std::optional<std::int64_t> value = ParseWholeNumber(amount);
  if (!value) return std::nullopt;

  const bool negative = *value < 0;
  // Magnitude taken unsigned: the most negative value has no positive counterpart.
  const std::uint64_t magnitude = negative ? std::uint64_t{0} - static_cast<std::uint64_t>(*value)
                                           : static_cast<std::uint64_t>(*value);
  const std::string digits = std::to_string(magnitude);

  std::string formatted = negative ? "-" : "";
  // The first group takes the leftover digits. "1234567" has 7 digits, so 1 comes first, then
  // "234" and "567", giving "1,234,567". A count that is a multiple of three starts with a full
  // group.
  std::size_t group = digits.size() % 3;
  if (group == 0) group = 3;
  formatted += digits.substr(0, group);
  for (std::size_t pos = group; pos < digits.size(); pos += 3) {
    formatted += ',';
    formatted += digits.substr(pos, 3);
  }
  return formatted;
}

void MoveChars(char* dest, const char* src, int count) {
  for (int i = 0; i < count; ++i) dest[i] = src[i];
}

}  // namespace kovo::protocol
