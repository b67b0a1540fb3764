#pragma once
// The shared routines with which builders and handlers fit values into fixed-width message
// fields and clean texts read from them. Every string is cp949 bytes; every width counts
// bytes, so a Korean character takes two. All are pure and safe on any thread.

#include <optional>
#include <string>
#include <string_view>

namespace kovo::protocol {

// Shift-out and shift-in, written around double-byte text in a few fields.
inline constexpr char kShiftOut = '\x0E';
inline constexpr char kShiftIn = '\x0F';

// N blanks; empty when N <= 0.
std::string Spaces(int count);

// N characters "0"; empty when N <= 0.
std::string Zeros(int count);

// `text` fitted to `width` bytes: its first `width` bytes when longer, otherwise filled with
// blanks on the right (leftAlign) or on the left. Text fields use leftAlign true.
std::string PadSpace(std::string_view text, int width, bool leftAlign);

// As PadSpace with "0" as the filler. Number fields use leftAlign false; a longer value keeps
// its first bytes, so the last digits are lost.
std::string PadZero(std::string_view text, int width, bool leftAlign);

// Shift-out, `text` fitted to width - 2 as a text field, shift-in: exactly `width` bytes. Below
// width 3 only the two codes (2 bytes). A text that is too long is cut at the byte, which may
// split a double-byte character.
std::string WrapSoSi(std::string_view text, int width);

// `text` without any shift-out or shift-in byte.
std::string StripSoSi(std::string_view text);

// `text` with control characters and blanks trimmed at both ends and every byte that is neither
// ASCII nor part of a whole character replaced by a blank (text::blankBrokenCharacters): a lead
// byte cut off at the end or followed by a byte that cannot close it, and 0x80 and 0xFF wherever
// they stand. Whole characters are kept, the extended syllables whose second byte is a letter
// too. The result is not trimmed again, so a blanked last byte stays as a trailing blank. A
// single byte of 128 or more gives the empty string.
std::string TrimHangul(std::string_view text);

// `text` without any occurrence of the byte `ch`. The two names have one contract; callers use
// the one their unit always used.
std::string DelChar(std::string_view text, char ch);
std::string RemoveChar(std::string_view text, char ch);

// A whole-number amount written with thousands separators and a leading "-" when negative:
// "0000001234567" gives "1,234,567", "-000500" gives "-500", empty gives empty. A text that is
// not a whole number ("12.5", letters, blanks after the digits) gives nullopt.
std::optional<std::string> FormatAmount(std::string_view amount);

// Copies `count` bytes from `src` to `dest`, first to last; nothing when count <= 0. Both
// buffers must hold at least `count` bytes.
void MoveChars(char* dest, const char* src, int count);

}  // namespace kovo::protocol
