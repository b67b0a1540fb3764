#pragma once
// Account-number rules per bank: whether an account number is valid for a bank, and how it is
// written with hyphens. A small table of our own stands in for the vendor library the trading-
// bank window used; README.md ("Account-number rules") lists it.
//
// A bank in the table accepts an account of digits only whose length is one of its rules'
// lengths, and hyphenates it by that rule's groups. A bank not in the table accepts any account
// of kOtherBankMinDigits to kOtherBankMaxDigits digits and never hyphenates. Bank codes are
// matched exactly ("20", not " 20").

#include <span>
#include <string>
#include <string_view>

namespace kovo::account_numbers {

struct AccountNumberRule {
  std::string_view bankCode;  // two digits, as table allbank holds it
  int digits;                 // length of the account in digits
  std::string_view groups;    // digits per group, hyphen-separated: "3-6-2-3"
};

inline constexpr int kOtherBankMinDigits = 10;
inline constexpr int kOtherBankMaxDigits = 16;
// The caller's buffer of the hyphenated text holds this many bytes with its closing NUL.
inline constexpr std::size_t kHyphenateBufferSize = 256;

std::span<const AccountNumberRule> AccountNumberRules();

// Whether `account` (digits, no hyphens) is a valid account number of bank `bankCode`.
bool AcctNoIsValid(std::string_view bankCode, std::string_view account);

// `account` with the hyphens of bank `bankCode`'s rule for its length; an account that no rule
// accepts comes back as given. Never longer than kHyphenateBufferSize - 1 bytes.
std::string Hyphenate(std::string_view bankCode, std::string_view account);

}  // namespace kovo::account_numbers
