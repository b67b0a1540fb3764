/*
 * Checks the bank account number rules table and the validation and hyphenation functions built on
 * it. The first test parses each rule's groups text as hyphen-separated decimal lengths and
 * requires them to add up to the rule's digit count. The second test runs a table of cases through
 * both AcctNoIsValid and Hyphenate. The third test checks that an overlong input is cut down to
 * the caller's buffer size.
 */
#include "platform/account_numbers.h"

#include <gtest/gtest.h>

#include <string>

namespace kovo::account_numbers {
namespace {

TEST(AccountNumbersTest, EveryRuleGroupsExactlyItsDigits) {
  for (const AccountNumberRule& rule : AccountNumberRules()) {
    SCOPED_TRACE(std::string(rule.bankCode) + " " + std::string(rule.groups));
    // For a groups text such as "4-3-6", the hyphens add 4 and then 3 to sum, the final 6 is added
    // after the loop, and the total of 13 must equal rule.digits.
    int sum = 0;
    int group = 0;
    for (const char c : rule.groups) {
      if (c == '-') {
        // Rejects empty groups, such as a leading or doubled hyphen.
        EXPECT_GT(group, 0);
        sum += group;
        group = 0;
      } else {
        // ASSERT ends the test at the first stray character, since any sum after it would mean
        // nothing.
        ASSERT_TRUE(c >= '0' && c <= '9');
        group = group * 10 + (c - '0');
      }
    }
    EXPECT_GT(group, 0);
    EXPECT_EQ(sum + group, rule.digits);
    EXPECT_EQ(rule.bankCode.size(), 2u);
  }
}

TEST(AccountNumbersTest, ValidatesAndHyphenatesByTheBanksRules) {
  struct Case {
    const char* bank;
    const char* account;
    bool valid;
    const char* hyphenated;
  };
  // Invalid input comes back from Hyphenate unchanged; a bank code with no rule, such as " 20"
  // with its blank, accepts any 10 to 16 digits and adds no hyphens.
  const Case cases[] = {
      {"20", "1002123456789", true, "1002-123-456789"},
      {"04", "12345678901234", true, "123456-78-901234"},
      {"04", "123456789012", true, "123-45-6789-012"},  // the bank's second length
      {"88", "110123456789", true, "110-123-456789"},
      {"88", "11012345678", true, "110-12-345678"},
      {"20", "100212345678", false, "100212345678"},      // one digit short
      {"20", "10021234567890", false, "10021234567890"},  // one digit long
      {"20", "1002-123-45678", false, "1002-123-45678"},  // hyphens are not digits
      {"20", "100212345678_", false, "100212345678_"},
      {"20", "", false, ""},
      {" 20", "1002123456789", true, "1002123456789"},  // no such bank: any 10 to 16 digits
      {"99", "1234567890", true, "1234567890"},
      {"99", "1234567890123456", true, "1234567890123456"},
      {"99", "123456789", false, "123456789"},
      {"99", "12345678901234567", false, "12345678901234567"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.bank) + ":" + c.account);
    EXPECT_EQ(AcctNoIsValid(c.bank, c.account), c.valid);
    EXPECT_EQ(Hyphenate(c.bank, c.account), c.hyphenated);
  }
}

TEST(AccountNumbersTest, AHyphenatedTextFitsTheCallersBuffer) {
  const std::string longText(400, '7');
  // 400 digits give exactly kHyphenateBufferSize - 1 characters, leaving room for a terminator in
  // a buffer of that size.
  EXPECT_EQ(Hyphenate("20", longText).size(), kHyphenateBufferSize - 1);
}

}  // namespace
}  // namespace kovo::account_numbers
