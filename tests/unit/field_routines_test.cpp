/*
 * Pins down the fixed-width field helpers used to build and read protocol texts. They cover
 * padding and cutting to a width, SO/SI shift-code wrapping, trimming of cp949 text with broken
 * double-byte characters, thousands grouping of amounts, byte moves, message-kind names with their
 * log hook, and the insufficient-balance code table by bank. Texts are cp949 bytes, written either
 * with the _cp949 literal or as escapes, so expectations do not depend on the source encoding.
 */
#include "server/protocol/field_routines.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/text.h"
#include "server/protocol/insufficient_balance_codes.h"
#include "server/protocol/msg_kind_names.h"

namespace kovo::protocol {
namespace {

// ASCII shift-out and shift-in control codes, used to build and check wrapped fields.
const std::string kSo = "\x0E";
const std::string kSi = "\x0F";

TEST(FieldRoutinesTest, PadsAndCutsToWidth) {
  struct Case {
    std::string text;
    int width;
    bool leftAlign;
    std::string spaced;
    std::string zeroed;
  };
  // A text longer than the width keeps its first bytes whatever the alignment, so a right-aligned
  // "1234567" in 6 keeps "123456". A width of 0 or below gives an empty text.
  const Case cases[] = {
      {"ABC", 5, true, "ABC  ", "ABC00"},
      {"ABC", 5, false, "  ABC", "00ABC"},
      {"ABCDEF", 4, true, "ABCD", "ABCD"},
      {"ABCDEF", 4, false, "ABCD", "ABCD"},
      {"123", 6, false, "   123", "000123"},
      {"1234567", 6, false, "123456", "123456"},  // the last digit is lost
      {"", 3, true, "   ", "000"},
      {"ABC", 0, true, "", ""},
      {"ABC", -2, false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + "/" + std::to_string(c.width) + (c.leftAlign ? " left" : " right"));
    EXPECT_EQ(PadSpace(c.text, c.width, c.leftAlign), c.spaced);
    EXPECT_EQ(PadZero(c.text, c.width, c.leftAlign), c.zeroed);
  }
}

TEST(FieldRoutinesTest, SpacesAndZerosAreEmptyForNoWidth) {
  EXPECT_EQ(Spaces(3), "   ");
  EXPECT_EQ(Zeros(3), "000");
  for (int n : {0, -3}) {
    EXPECT_EQ(Spaces(n), "") << n;
    EXPECT_EQ(Zeros(n), "") << n;
  }
}

TEST(FieldRoutinesTest, WrapSoSiCountsTheCodesInTheWidth) {
  // Both codes count in the width. Width 16 leaves 14 bytes, so "AB" gets 12 blanks, and width 3
  // leaves 1 byte. At width 2 or below nothing of the text remains, but both codes are still
  // written.
  EXPECT_EQ(WrapSoSi("AB", 16), kSo + "AB" + std::string(12, ' ') + kSi);
  EXPECT_EQ(WrapSoSi("AB", 3), kSo + "A" + kSi);
  EXPECT_EQ(WrapSoSi("AB", 2), kSo + kSi);
  EXPECT_EQ(WrapSoSi("AB", 0), kSo + kSi);
  // Cut at the byte: the second character loses its trail byte.
  EXPECT_EQ(WrapSoSi("가나"_cp949, 5), kSo + "\xB0\xA1\xB3" + kSi);
}

TEST(FieldRoutinesTest, StripSoSiRemovesOnlyTheCodes) {
  const std::string wrapped = WrapSoSi("AB", 16);
  EXPECT_EQ(StripSoSi(wrapped), "AB" + std::string(12, ' '));
  // Every SO and SI is removed, even an unpaired one at the end, and the bytes between them are
  // kept.
  EXPECT_EQ(StripSoSi(kSo + "가"_cp949 + kSi + "A" + kSo), "가A"_cp949);
}

TEST(FieldRoutinesTest, TrimHangulBlanksCutCharacters) {
  struct Case {
    std::string name;
    std::string text;
    std::string expected;
  };
  const std::string ga = "가"_cp949;  // B0 A1
  // A byte that cannot form a character with its neighbour becomes a blank in place, not a gap.
  // Such a blank can stay at the end, so "가" followed by a lone lead byte gives "가 ".
  const Case cases[] = {
      {"word between blanks", "  " + "가나다"_cp949 + "   ", "가나다"_cp949},
      {"control characters trimmed", "\t" + ga + "\r\n", ga},
      {"lone lead byte at the end", ga + "\xB0", ga + " "},
      {"single lead byte", "\xB0", ""},
      {"single ASCII byte", "A", "A"},
      // Lead bytes from 0xC7 take only 0xA1-0xFE; those up to 0xC6 also take letters.
      {"upper lead byte before a letter",
       "\xC8"
       "A",
       " A"},
      {"lead byte before a digit",
       "\xB0"
       "1",
       " 1"},
      {"lead byte inside the text", ga + "\xC8" + "A" + ga, ga + " A" + ga},
      {"upper lead byte before a byte it cannot take", "\xC8\x90\xA1", " \x90\xA1"},
      {"whole pairs kept", "A" + ga + "B", "A" + ga + "B"},
      {"extended syllables kept", "똠방각하"_cp949, "똠방각하"_cp949},  // 똠 is 8C 63
      {"extended syllable with a capital trail", "A\x81\x41", "A\x81\x41"},
      {"extended syllable cut at the end", "똠방"_cp949 + "\x8C", "똠방 "_cp949},
      {"only blanks", "   ", ""},
      {"empty", "", ""},
      {"shift codes are control characters", WrapSoSi(ga, 8), ga},
      // 0x80 and 0xFF open no character and close none.
      {"0x80 before a letter",
       "A\x80"
       "B",
       "A B"},
      {"0xFF before a letter",
       "\xFF"
       "A",
       " A"},
      {"0x80 before a whole character", "\x80" + ga, " " + ga},
      {"0xFF at the end", ga + "\xFF", ga + " "},
      {"0xFF after a lead byte", ga + "\xB0\xFF" + ga, ga + "  " + ga},
      {"0x80 after an upper lead byte", "\xC8\x80", "  "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TrimHangul(c.text), c.expected) << c.name;
  }
}

TEST(FieldRoutinesTest, DelCharAndRemoveCharDropEveryOccurrence) {
  // Both routines must agree on the same cases: every occurrence goes, and a text made only of
  // that character becomes empty.
  for (auto routine : {&DelChar, &RemoveChar}) {
    EXPECT_EQ(routine("010-1234-5678", '-'), "01012345678");
    EXPECT_EQ(routine("0101234", '-'), "0101234");
    EXPECT_EQ(routine("---", '-'), "");
  }
}

TEST(FieldRoutinesTest, FormatAmountGroupsThousands) {
  struct Case {
    std::string amount;
    std::string expected;
  };
  // Leading zeros go after any minus sign, and "-0" loses its sign. Both ends of the 64-bit signed
  // range are accepted and grouped.
  const Case cases[] = {
      {"", ""},
      {"0000001234567", "1,234,567"},
      {"-000500", "-500"},
      {"0000000000000", "0"},
      {"123", "123"},
      {"-1234", "-1,234"},
      {"0000000100000", "100,000"},
      {"-0", "0"},
      {"9223372036854775807", "9,223,372,036,854,775,807"},
      {"-9223372036854775808", "-9,223,372,036,854,775,808"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatAmount(c.amount), c.expected) << c.amount;
  }
}

TEST(FieldRoutinesTest, FormatAmountRefusesWhatIsNotAWholeNumber) {
  // One past the 64-bit maximum is refused like a dot, a letter, an inner or trailing blank, or a
  // bare minus.
  for (const char* amount : {"12.5", "12A", "1 000", "123 ", "-", "9223372036854775808"}) {
    EXPECT_EQ(FormatAmount(amount), std::nullopt) << amount;
  }
}

TEST(FieldRoutinesTest, MoveCharsCopiesCountBytes) {
  std::string buffer = "..........";
  // MoveChars copies exactly count bytes with no terminator, so only "ABCD" lands at offset 2. A
  // count of 0 or below leaves the buffer as it was.
  MoveChars(buffer.data() + 2, "ABCDEF", 4);
  EXPECT_EQ(buffer, "..ABCD....");
  MoveChars(buffer.data(), "XYZ", 0);
  MoveChars(buffer.data(), "XYZ", -1);
  EXPECT_EQ(buffer, "..ABCD....");
}

class MsgKindNameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test's log lines collect in lines_, and TearDown clears the writer so later tests log
    // nowhere.
    SetMsgKindNameLogWriter([this](const std::string& line) { lines_.push_back(line); });
  }
  void TearDown() override { SetMsgKindNameLogWriter(nullptr); }

  std::vector<std::string> lines_;
};

TEST_F(MsgKindNameTest, NamedCodesGiveTheirNameWithoutLogging) {
  // 주류수납이체 as cp949 bytes, independent of the converter.
  EXPECT_EQ(MsgKindName(112100, "0112100"), "\xC1\xD6\xB7\xF9\xBC\xF6\xB3\xB3\xC0\xCC\xC3\xBC");
  EXPECT_EQ(MsgKindName(200640, "0200640"), "예금거래명세 결번요구전문"_cp949);
  EXPECT_EQ(MsgKindName(9010990, "9010990"), "통지건수조회응답전문."_cp949);
  // Codes 600600 and 610600 share one name.
  EXPECT_EQ(MsgKindName(600600, "0600600"), MsgKindName(610600, "0610600"));
  EXPECT_TRUE(lines_.empty());
}

TEST_F(MsgKindNameTest, UnnamedCodeGivesEmptyNameAndOneLogLine) {
  // An unnamed code gives an empty name and exactly one log line, which ends with the code text as
  // passed, here "0300400".
  EXPECT_EQ(MsgKindName(300400, "0300400"), "");
  ASSERT_EQ(lines_.size(), 1u);
  EXPECT_EQ(lines_[0], "클라이언트 소켓 connect 내 전문구분코드 오류 0300400"_cp949);
}

TEST_F(MsgKindNameTest, UnnamedCodeWithoutWriterIsQuiet) {
  // With the writer cleared, the unnamed lookup still returns empty and logs nothing.
  SetMsgKindNameLogWriter(nullptr);
  EXPECT_EQ(MsgKindName(0, "ABCDEFG"), "");
}

TEST(InsufficientBalanceCodesTest, EntriesOnlyForBanks1To99) {
  // The table can be read at compile time. Index 62 holds the same code as 61 and 65.
  static_assert(InsufficientBalanceCodes[62] == "E659");
  struct Case {
    int bank;
    std::optional<std::string_view> code;
  };
  // Entries exist only for banks 1 to 99. Zero, 100, negatives and the int extremes give nullopt
  // rather than an index outside the table.
  const Case cases[] = {
      {1, "0133"},
      {4, "0133"},
      {5, "0404"},
      {20, "5608"},
      {21, "U302"},
      {26, "1500"},
      {31, "3601"},
      {32, "0067"},
      {61, "E659"},
      {65, "E659"},
      {66, "0133"},
      {71, "U217"},
      {99, "0133"},
      {0, std::nullopt},
      {100, std::nullopt},
      {-1, std::nullopt},
      {-62, std::nullopt},
      {INT_MIN, std::nullopt},
      {INT_MAX, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InsufficientBalanceCodes[c.bank], c.code) << c.bank;
  }
}

TEST(InsufficientBalanceCodesTest, BankWithoutEntryMatchesNoCode) {
  // matches accepts only the bank's own code. A bank with no entry matches nothing, not even an
  // empty or blank code.
  EXPECT_TRUE(InsufficientBalanceCodes.matches(20, "5608"));
  EXPECT_FALSE(InsufficientBalanceCodes.matches(20, "0133"));
  for (int bank : {0, 100, -1}) {
    for (const char* code : {"0133", "", "    "}) {
      EXPECT_FALSE(InsufficientBalanceCodes.matches(bank, code)) << bank << " " << code;
    }
  }
}

}  // namespace
}  // namespace kovo::protocol
