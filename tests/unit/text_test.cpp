#include "platform/text.h"

#include "platform/cp949_utf8.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <string>

namespace kovo {
namespace {

struct Cp949Case {
  const char* utf8;
  std::string cp949;
};

TEST(TextTest, ConvertsBothWays) {
  const Cp949Case cases[] = {
      {"", ""},
      {"ABC 123", "ABC 123"},
      {"가", "\xB0\xA1"},
      {"똠", "\x8C\x63"},  // extended syllable outside the KS X 1001 block
      {"현재 KOVOSERVER", "\xC7\xF6\xC0\xE7 KOVOSERVER"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text::toCp949(c.utf8), c.cp949) << c.utf8;
    EXPECT_EQ(text::toUtf8(c.cp949), c.utf8) << c.utf8;
  }
}

TEST(TextTest, LiteralSuffixGivesCp949Bytes) {
  EXPECT_EQ("가A"_cp949, std::string("\xB0\xA1"
                                     "A"));
}

TEST(TextTest, BadBytesNeverFailConversion) {
  // A field cut in the middle of a double-byte character ends in a lone lead byte.
  EXPECT_EQ(text::toUtf8("AB\xB0"), "AB\xEF\xBF\xBD");
  // A character cp949 cannot hold becomes '?', and the rest is kept.
  EXPECT_EQ(text::toCp949("A😀B"), "A?B");
}

// What iconv makes of exactly `bytes` read as one character; empty when they are not one.
std::string IconvCharacter(const std::string& bytes) {
  iconv_t handle = iconv_open("UTF-8", "CP949");
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  char buffer[16];
  char* outPtr = buffer;
  size_t outLeft = sizeof buffer;
  const size_t rc = iconv(handle, &in, &inLeft, &outPtr, &outLeft);
  iconv_close(handle);
  const std::string out(buffer, static_cast<size_t>(outPtr - buffer));
  const auto lead = out.empty() ? 0 : static_cast<unsigned char>(out[0]);
  const size_t length = lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (rc == static_cast<size_t>(-1) || inLeft != 0 || out.size() != length) return "";
  return out;
}

// Each character as iconv gives it, a pair before a single byte, and U+FFFD for a byte that
// starts none, framed by ASCII and followed by a lead byte cut off at the end.
TEST(TextTest, EveryByteAndPairConvertsAsIconvDoes) {
  const std::string bad = "\xEF\xBF\xBD";
  for (int lead = 0x80; lead <= 0xFF; ++lead) {
    const std::string single(1, static_cast<char>(lead));
    const std::string alone = IconvCharacter(single);
    for (int trail = 0; trail <= 0xFF; ++trail) {
      const std::string pair = single + static_cast<char>(trail);
      const std::string character = IconvCharacter(pair);
      // Not one character: the lead byte alone, and the rest read again from the trail byte.
      const std::string expected =
          character.empty() ? (alone.empty() ? bad : alone) + text::toUtf8(pair.substr(1) + "Z\xB0")
                            : character + "Z" + bad;
      ASSERT_EQ(text::toUtf8("A" + pair + "Z\xB0"), "A" + expected) << lead << " " << trail;
    }
  }
  // Text after a byte that starts no character is kept.
  EXPECT_EQ(text::toUtf8("A\xA2\xE8Z\xB0"), "A" + bad + bad + "Z" + bad);
  std::string appended = "x";
  text::appendUtf8(appended, "\xB0\xA1\xFF");
  EXPECT_EQ(appended, "x가" + bad);
}

TEST(TextTest, CharLengthTakesATrailByteOnlyFromTheLeadBytesRange) {
  struct Case {
    std::string text;
    std::size_t length;  // of the character at 0
  };
  const Case cases[] = {
      {"\x81\x41", 2}, {"\x81\x5A", 2}, {"\x81\x61", 2}, {"\x81\x7A", 2},
      {"\x81\x81", 2}, {"\x81\xFE", 2}, {"\xC6\x41", 2}, {"\xC6\xA1", 2},
      {"\xC7\xA1", 2}, {"\xFE\xFE", 2}, {"\x8C\x63", 2},  // 똠
      {"\x81\x40", 1}, {"\x81\x5B", 1}, {"\x81\x60", 1}, {"\x81\x7B", 1},
      {"\x81\x80", 1}, {"\x81\xFF", 1}, {"\x81\x31", 1}, {"\xC7\x41", 1},
      {"\xC7\x81", 1}, {"\xC7\xA0", 1}, {"\xFE\xFF", 1}, {"\x80\xA1", 1},
      {"\xFF\xA1", 1}, {"A\xA1", 1},    {"\xB0", 1},     {"\xB0 ", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text::cp949CharLength(c.text, 0), c.length) << text::toUtf8(c.text);
  }
  EXPECT_TRUE(text::isCp949LeadByte(0x81));
  EXPECT_TRUE(text::isCp949LeadByte(0xFE));
  EXPECT_FALSE(text::isCp949LeadByte(0x80));
  EXPECT_FALSE(text::isCp949LeadByte(0xFF));
}

TEST(TextTest, HeadNeverSplitsADoubleByteCharacter) {
  struct Case {
    std::string text;
    std::size_t maxBytes;
    std::string head;
  };
  const Case cases[] = {
      {"ABCDE", 3, "ABC"},
      {"AB", 5, "AB"},
      {"A\xB0\xA1"
       "B",
       2, "A"},  // the cut falls inside 가
      {"A\xB0\xA1"
       "B",
       3, "A\xB0\xA1"},
      {"\x8C\x63\x8C\x63", 3, "\x8C\x63"},  // a trail byte below 0x80 is still a trail byte
      {"\xB0\xA1\xB0\xA1", 1, ""},
      {"\xB0\xA1", 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text::cp949Head(c.text, c.maxBytes), c.head) << text::toUtf8(c.text) << c.maxBytes;
  }
}

// Reads an escaped text back: every \xNN is its byte, every other byte itself.
std::string Unescaped(const std::string& escaped) {
  std::string bytes;
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    if (escaped[i] == '\\' && i + 3 < escaped.size() && escaped[i + 1] == 'x') {
      bytes += static_cast<char>(std::stoi(escaped.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      bytes += escaped[i];
    }
  }
  return bytes;
}

// What the log writes of a text is one line, and gives the text back byte for byte: also a
// text that writes an escape of its own, and every byte there is.
TEST(TextTest, EscapedTextIsOneLineAndReadsBackToItsBytes) {
  struct Case {
    std::string text, escaped;
  };
  const Case cases[] = {
      {"plain \xB0\xA1", "plain \xB0\xA1"},  // cp949 text stays as it is
      {"a\r\nb\x7F", "a\\x0D\\x0Ab\\x7F"},
      {"\\x0D", "\\x5Cx0D"},  // a peer typing an escaped CR
      {"C:\\Log\\", "C:\\x5CLog\\x5C"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text::escapeControls(c.text), c.escaped);
    EXPECT_EQ(Unescaped(text::escapeControls(c.text)), c.text);
  }
  std::string everyByte;
  for (int byte = 0; byte < 256; ++byte) everyByte += static_cast<char>(byte);
  const std::string escaped = text::escapeControls(everyByte);
  EXPECT_EQ(escaped.find_first_of("\r\n"), std::string::npos);
  EXPECT_EQ(Unescaped(escaped), everyByte);
}

TEST(TextTest, QStringRoundTrip) {
  const std::string bytes = "\xB0\xA1\x8C\x63 x";
  EXPECT_EQ(text::fromQString(text::toQString(bytes)), bytes);
  EXPECT_EQ(text::toQString("\xB0\xA1"), QString::fromUtf8("가"));
}

}  // namespace
}  // namespace kovo
