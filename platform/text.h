#pragma once
// Code page 949 text. All system text is cp949 bytes held in std::string; widths and offsets
// count bytes. UTF-8 appears only at the edges: source literals, the screen, the object service.

#include <QString>
#include <optional>
#include <string>
#include <string_view>

namespace kovo::text {

// UTF-8 to cp949. A character that cp949 cannot hold becomes '?'.
std::string toCp949(std::string_view utf8);

// cp949 to UTF-8. A byte that does not start a valid cp949 character (for example a lead byte
// cut off at the end of a field) becomes U+FFFD, so display never fails.
std::string toUtf8(std::string_view cp949);

// Whether `byte` may open a double-byte character (0x81-0xFE).
bool isCp949LeadByte(unsigned char byte);

// The length in bytes of the character at `pos` of `text` (pos < size): 2 when the byte there
// opens a double-byte character and the next byte closes it (after a lead byte 0x81-0xC6 one of
// 0x41-0x5A, 0x61-0x7A or 0x81-0xFE; after 0xC7-0xFE one of 0xA1-0xFE), else 1. A lead byte of
// length 1 is half a character: its trail was cut off or never sent.
std::size_t cp949CharLength(std::string_view text, std::size_t pos);

// `text` with every byte that is neither ASCII nor part of a whole double-byte character
// (cp949CharLength) replaced by a blank: a lead byte whose trail was cut off or never sent, and
// the bytes 0x80 and 0xFF, which open no character. A peer reading the text byte by byte then
// never pairs a stray byte with the one after it.
std::string blankBrokenCharacters(std::string_view text);

// The first bytes of `text`, at most `maxBytes`, ending on a character boundary: a cut that
// would split a double-byte character ends before that character.
std::string_view cp949Head(std::string_view text, std::size_t maxBytes);

// `text` made fit for one line of a log. What a peer sent reaches log lines in many forms (a
// frame, a message, a user id, a statement it wrote, a database error echoing it): every byte
// below 0x20, 0x7F and the backslash are written as \xNN (two upper-case hex digits), so no text
// can end a line or write one of its own, and a message logged whole stays whole. Every other
// byte (cp949 text) is written as it is. A backslash in the result thus always opens \xNN: the
// text's bytes are read back by turning each \xNN into its byte. The log's writers apply it to
// every line, once; text on its way to the log is not escaped beforehand.
std::string escapeControls(std::string_view text);

// Whether a and b are the same bytes when ASCII letters are taken without their case (names of
// columns and options); other bytes must match exactly.
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);

// cp949 <-> QString for widgets and JSON.
QString toQString(std::string_view cp949);
std::string fromQString(const QString& text);
// QString to cp949 only when every character has a cp949 form; otherwise nullopt, with the first
// character that has none in `unconvertible` (when given). For text that must not change on the
// way in, such as a client's statement.
std::optional<std::string> toCp949Exactly(const QString& text, QString* unconvertible = nullptr);

}  // namespace kovo::text

namespace kovo {
// Korean literals stay readable in UTF-8 source: "현재"_cp949 is the cp949 byte string.
inline std::string operator""_cp949(const char* utf8, std::size_t size) {
  return text::toCp949(std::string_view(utf8, size));
}
}  // namespace kovo
