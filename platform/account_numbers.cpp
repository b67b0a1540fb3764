/*
 * Checks and hyphenates account numbers against a fixed table keyed by bank code and digit count.
 * AcctNoIsValid first asks whether the bank appears in the table at all. If it does, only a rule
 * of exactly the account's length passes; if not, the general digit range applies. Hyphenate uses
 * the same lookup, RuleFor, so a bank's account gets hyphens exactly when a table rule accepts it.
 */
#include "platform/account_numbers.h"

#include <algorithm>
#include <array>

namespace kovo::account_numbers {
namespace {

// Each group pattern adds up to its length; tests/unit/account_numbers_test.cpp checks it.
constexpr std::array<AccountNumberRule, 17> kRules = {{
    {"03", 14, "3-6-2-3"},
    {"04", 14, "6-2-6"},
    {"04", 12, "3-2-4-3"},
    {"05", 12, "3-6-3"},
    {"07", 12, "3-2-7"},
    {"11", 13, "3-4-4-2"},
    {"11", 11, "3-2-6"},
    {"20", 13, "4-3-6"},
    {"21", 11, "3-3-5"},
    {"23", 11, "3-2-6"},
    {"26", 11, "3-2-6"},
    {"31", 12, "3-2-6-1"},
    {"32", 12, "3-4-4-1"},
    {"71", 14, "6-2-6"},
    {"81", 14, "3-6-5"},
    {"88", 12, "3-3-6"},
    {"88", 11, "3-2-6"},
}};

// An empty account is not digits, so it matches no rule and fails the other-bank range.
bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool BankHasRules(std::string_view bankCode) {
  return std::any_of(kRules.begin(), kRules.end(),
                     [&](const AccountNumberRule& rule) { return rule.bankCode == bankCode; });
}

// A bank can have several rules; the first one with the account's length is taken, e.g. bank "04"
// with 12 digits gets "3-2-4-3".
const AccountNumberRule* RuleFor(std::string_view bankCode, std::string_view account) {
  if (!AllDigits(account)) return nullptr;
  for (const AccountNumberRule& rule : kRules) {
    if (rule.bankCode == bankCode && static_cast<std::size_t>(rule.digits) == account.size()) {
      return &rule;
    }
  }
  return nullptr;
}

}  // namespace

std::span<const AccountNumberRule> AccountNumberRules() { return kRules; }

bool AcctNoIsValid(std::string_view bankCode, std::string_view account) {
  // A bank in the table with no rule for this length is rejected outright: bank "11" with 12
  // digits fails, even though 12 lies within 10 to 16.
  if (BankHasRules(bankCode)) return RuleFor(bankCode, account) != nullptr;
  return AllDigits(account) && account.size() >= kOtherBankMinDigits &&
         account.size() <= kOtherBankMaxDigits;
}

std::string Hyphenate(std::string_view bankCode, std::string_view account) {
  const AccountNumberRule* rule = RuleFor(bankCode, account);
  // Without a rule the account comes back unchanged, cut to fit the caller's buffer and its NUL.
  if (rule == nullptr) return std::string(account.substr(0, kHyphenateBufferSize - 1));
  std::string hyphenated;
  std::size_t taken = 0;
  int group = 0;
  // Group sizes are built digit by digit, and each group is emitted when its hyphen is reached.
  // The last group has no hyphen after it, so the append below takes it. Example: "3-6-3" on 12
  // digits gives 3 digits, dash, 6 digits, dash, then the remaining 3.
  for (const char c : rule->groups) {
    if (c == '-') {
      hyphenated += account.substr(taken, static_cast<std::size_t>(group));
      hyphenated += '-';
      taken += static_cast<std::size_t>(group);
      group = 0;
    } else {
      group = group * 10 + (c - '0');
    }
  }
  hyphenated += account.substr(taken);
  return hyphenated;
}

}  // namespace kovo::account_numbers
