#include "server/sms/sms_text.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text.h"

namespace kovo::sms {
namespace {

// A cut that splits a double-byte character leaves a blank in place of its first byte, so each
// part keeps its width and no half character is sent.
TEST(SmsTextTest, PartsAndTheWholeBlankACharacterTheirCutSplits) {
  struct Case {
    const char* name;
    std::string company, payee, bank, caseText;
    std::string text;  // UTF-8
  };
  const std::string twelveHangul = "가나다라마바사아자차카타"_cp949;  // 24 bytes
  const Case cases[] = {
      {"short parts as they are", "코보상사"_cp949, "홍길동"_cp949, "우리은행"_cp949,
       "계좌에서100,000원정상출금♥감사♥"_cp949,
       "[코보상사]홍길동님우리은행계좌에서100,000원정상출금♥감사♥"},
      // Byte 14 is the first half of 상.
      {"company cut inside a character at 14", "주식회사 한국상사"_cp949, "KIM", "", "",
       "[주식회사 한국 ]KIM님"},
      {"company of exactly 14 bytes", "가나다라마바사"_cp949, "KIM", "", "",
       "[가나다라마바사]KIM님"},
      // An extended syllable whose second byte is below 0x80 is still one character.
      {"company cut inside an extended syllable", "ABCDEFGHIJKLM똠"_cp949, "KIM", "", "",
       "[ABCDEFGHIJKLM ]KIM님"},
      {"extended syllables kept", "똠방각하"_cp949, "김똠"_cp949, "", "", "[똠방각하]김똠님"},
      {"company trimmed", "  KOVO  ", " KIM ", "", "", "[KOVO]KIM님"},
      {"payee cut inside a character at 10", "C", "A홍길동전우"_cp949, "", "", "[C]A홍길동전 님"},
      {"payee of 12 bytes keeps 10", "C", "홍길동전우치"_cp949, "", "", "[C]홍길동전우님"},
      // "[A]B님X" is 7 bytes and 36 characters make 79: byte 80 is the first half of the 37th.
      {"text cut inside a character at 80", "A", "B", "",
       "X" + twelveHangul + twelveHangul + twelveHangul + "가Z"_cp949,
       "[A]B님X가나다라마바사아자차카타가나다라마바사아자차카타가나다라마바사아자차카타 "},
      {"text of exactly 80 bytes", "A", "B", "", "XY" + twelveHangul + twelveHangul + twelveHangul,
       "[A]B님XY가나다라마바사아자차카타가나다라마바사아자차카타가나다라마바사아자차카타"},
      // 6 + 71 bytes, the line break, and the first half of 타 at byte 80: the blank in its place
      // keeps the break inside the text.
      {"text cut after a line break keeps the break", "A", "B", "",
       std::string(71, 'x') + "\r\n" + "타행불능시재통지"_cp949,
       "[A]B님" + std::string(71, 'x') + "\r\n "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = AutoSmsText(c.company, c.payee, c.bank, c.caseText);
    EXPECT_EQ(text::toUtf8(text), c.text);
    EXPECT_LE(text.size(), static_cast<std::size_t>(kTextBytes));
  }
}

TEST(SmsTextTest, PhoneAndReplyNumbersAreTwelveDigits) {
  struct Phone {
    const char* part1;
    const char* part2;
    const char* part3;
    const char* number;
  };
  const Phone phones[] = {
      {"010", "1234", "5678", "001012345678"},
      {"02", "123", "4567", "000201234567"},
      {"", "1234", "", "000012340000"},
      {"01012", "1234", "5678", "010112345678"},  // a longer part keeps its first 4
      {"", "", "", ""},                           // no number: no SMS
      {" ", "  ", "", ""},
  };
  for (const Phone& p : phones) {
    EXPECT_EQ(PayeePhoneNumber(p.part1, p.part2, p.part3), p.number)
        << p.part1 << "/" << p.part2 << "/" << p.part3;
  }

  struct Reply {
    const char* option;
    const char* number;
  };
  const Reply replies[] = {
      {"010-1234-5678", "001012345678"}, {"02-123-4567", "000021234567"},
      {"15881234", "000015881234"},      {"", "000000000000"},
      {"0101234567890", "010123456789"},  // a longer value keeps its first 12
  };
  for (const Reply& r : replies) EXPECT_EQ(ReplyNumber(r.option), r.number) << r.option;
}

}  // namespace
}  // namespace kovo::sms
