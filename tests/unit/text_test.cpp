#include "platform/text.h"

#include <gtest/gtest.h>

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

TEST(TextTest, QStringRoundTrip) {
  const std::string bytes = "\xB0\xA1\x8C\x63 x";
  EXPECT_EQ(text::fromQString(text::toQString(bytes)), bytes);
  EXPECT_EQ(text::toQString("\xB0\xA1"), QString::fromUtf8("가"));
}

}  // namespace
}  // namespace kovo
