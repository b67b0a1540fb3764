/*
 * Converts between UTF-8 and cp949 and inspects cp949 byte strings. UTF-8 goes to cp949 through a
 * per-thread iconv converter that replaces what it cannot convert with '?'; cp949 goes to UTF-8
 * through appendUtf8. Both return pure ASCII input unchanged. The byte helpers find character
 * boundaries with cp949CharLength. The QString functions pass through UTF-8, and toCp949Exactly
 * detects lost characters by counting '?'.
 */
#include "platform/text.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include "platform/cp949_utf8.h"

namespace kovo::text {
namespace {

// iconv handles are not safe to share between threads; each thread keeps its own pair.
class Converter {
 public:
  // iconv_open reports failure as (iconv_t)-1, for example when the system's iconv has no CP949;
  // the exception then reaches the first caller of toCp949 on that thread.
  Converter(const char* to, const char* from) : handle_(iconv_open(to, from)) {
    if (handle_ == reinterpret_cast<iconv_t>(-1)) {
      throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    }
  }
  ~Converter() { iconv_close(handle_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts input; a sequence the target cannot hold, or an invalid input sequence, is
  // replaced by `replacement` and conversion goes on with the next input byte or character.
  std::string convert(std::string_view input, std::string_view replacement,
                      bool skipWholeUtf8Char) {
    // Resets the shift state, so a conversion an earlier call left half done cannot affect this
    // one.
    iconv(handle_, nullptr, nullptr, nullptr, nullptr);
    std::string out;
    out.reserve(input.size() * 2 + 4);
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    char buffer[1024];
    while (inLeft > 0) {
      char* outPtr = buffer;
      size_t outLeft = sizeof buffer;
      // iconv advances in and outPtr as it goes, and whatever it wrote before stopping is kept
      // before its error is examined.
      size_t rc = iconv(handle_, &in, &inLeft, &outPtr, &outLeft);
      out.append(buffer, static_cast<size_t>(outPtr - buffer));
      if (rc != static_cast<size_t>(-1)) continue;
      // E2BIG only means the 1024-byte buffer is full; the next turn starts with an empty buffer
      // and continues where iconv stopped.
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL: skip the offending input and mark it.
      out.append(replacement);
      size_t skip = 1;
      if (skipWholeUtf8Char) {
        unsigned char lead = static_cast<unsigned char>(*in);
        // With skipWholeUtf8Char a whole character is dropped: a three-byte character cp949 lacks
        // (lead 0xE0-0xEF) becomes one '?', not three. The skip is capped at the bytes left, so a
        // truncated character at the end cannot overrun.
        skip = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (skip > inLeft) skip = inLeft;
      }
      in += skip;
      inLeft -= skip;
      // Resets again after the skip, so state from the failed sequence does not carry over.
      iconv(handle_, nullptr, nullptr, nullptr, nullptr);
    }
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    // The call with no input writes any closing shift sequence into the buffer.
    iconv(handle_, nullptr, nullptr, &outPtr, &outLeft);
    out.append(buffer, static_cast<size_t>(outPtr - buffer));
    return out;
  }

 private:
  iconv_t handle_;
};

Converter& toCp949Converter() {
  // thread_local gives each thread its own handle, opened on first use and closed when the thread
  // ends.
  thread_local Converter converter("CP949", "UTF-8");
  return converter;
}

bool isAscii(std::string_view s) {
  for (unsigned char c : s) {
    if (c >= 0x80) return false;
  }
  return true;
}

}  // namespace

std::string toCp949(std::string_view utf8) {
  // ASCII bytes are the same in both encodings, so such text is returned as it is without touching
  // iconv.
  if (isAscii(utf8)) return std::string(utf8);
  return toCp949Converter().convert(utf8, "?", true);
}

std::string toUtf8(std::string_view cp949) {
  if (isAscii(cp949)) return std::string(cp949);
  std::string out;
  out.reserve(cp949.size() * 3 / 2 + 4);
  appendUtf8(out, cp949);
  return out;
}

bool isCp949LeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }

std::size_t cp949CharLength(std::string_view text, std::size_t pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  // A lead in the last position has no trail to pair with, so it counts as one byte.
  if (!isCp949LeadByte(lead) || pos + 1 >= text.size()) return 1;
  const auto trail = static_cast<unsigned char>(text[pos + 1]);
  // The extended syllables (leads up to 0xC6) also take letters as their second byte.
  const bool closes = lead <= 0xC6
                          ? (trail >= 0x41 && trail <= 0x5A) || (trail >= 0x61 && trail <= 0x7A) ||
                                (trail >= 0x81 && trail <= 0xFE)
                          : trail >= 0xA1 && trail <= 0xFE;
  // For example, 0xB0 0xA1 is one character of length 2, while 0xC7 0x41 gives 1, because after a
  // lead from 0xC7 the trail must lie in 0xA1-0xFE.
  return closes ? 2 : 1;
}

std::string blankBrokenCharacters(std::string_view text) {
  std::string blanked(text);
  for (std::size_t i = 0; i < blanked.size();) {
    const std::size_t length = cp949CharLength(blanked, i);
    // A byte of length 1 at 0x80 or above is a stray lead, 0x80 or 0xFF. Stepping by length means
    // a trail byte is never examined as a lead.
    if (length == 1 && static_cast<unsigned char>(blanked[i]) >= 0x80) blanked[i] = ' ';
    i += length;
  }
  return blanked;
}

std::string_view cp949Head(std::string_view text, std::size_t maxBytes) {
  std::size_t end = 0;
  while (end < text.size()) {
    const std::size_t length = cp949CharLength(text, end);
    // For example, with "a" and a two-byte character and maxBytes 2, end reaches 1, then 1+2
    // exceeds 2 and the result is "a".
    if (end + length > maxBytes) break;
    end += length;
  }
  return text.substr(0, end);
}

std::string escapeControls(std::string_view text) {
  const auto isControl = [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F || c == '\\';
  };
  // Most lines hold nothing to escape and are returned as a plain copy.
  if (std::none_of(text.begin(), text.end(), isControl)) return std::string(text);
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  escaped.reserve(text.size() + 16);
  for (const char c : text) {
    if (!isControl(c)) {
      escaped += c;
      continue;
    }
    const auto byte = static_cast<unsigned char>(c);
    escaped += "\\x";
    // For example, a newline 0x0A becomes \x0A and a backslash 0x5C becomes \x5C.
    escaped += kHex[byte >> 4];
    escaped += kHex[byte & 0x0F];
  }
  return escaped;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  // Only A-Z are folded; every other byte, including each byte of 0x80 and above, must match as it
  // stands.
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

QString toQString(std::string_view cp949) {
  std::string utf8 = toUtf8(cp949);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::optional<std::string> toCp949Exactly(const QString& text, QString* unconvertible) {
  const std::string converted = fromQString(text);
  // A '?' that is not in the text stands for a character cp949 has no form for.
  if (converted.size() >= static_cast<std::size_t>(text.count(u'?')) &&
      std::count(converted.begin(), converted.end(), '?') == text.count(u'?')) {
    // The counts match only when no character was replaced. For example, "a?b" gives "a?b" with
    // one '?' on each side; "a" followed by a character cp949 lacks gives "a?", one '?' against
    // none.
    return converted;
  }
  if (unconvertible != nullptr) {
    for (qsizetype i = 0; i < text.size();) {
      // A surrogate pair is converted as one character, so a character outside the BMP is tested
      // whole.
      const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
      const QString character = text.mid(i, length);
      // A '?' in the text converts to itself; any other character that comes out as exactly "?" is
      // one cp949 cannot hold.
      if (character != u"?" && fromQString(character) == "?") {
        *unconvertible = character;
        break;
      }
      i += length;
    }
  }
  return std::nullopt;
}

std::string fromQString(const QString& text) {
  QByteArray utf8 = text.toUtf8();
  // Goes through UTF-8, so QString text takes the same iconv path and the same '?' replacement.
  return toCp949(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

}  // namespace kovo::text
