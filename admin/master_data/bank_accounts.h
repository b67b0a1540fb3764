#pragma once
// The trading-bank window's account helpers over the account-number rules.

#include <string>
#include <string_view>

namespace kovo::admin {

// The account without any "-", hyphenated by the rules of bank `bankCode`.
std::string FormatAcctNo(std::string_view bankCode, std::string_view account);

// Whether `account`, as given, is a valid account number of bank `bankCode`.
bool IsValidAcctNo(std::string_view bankCode, std::string_view account);

}  // namespace kovo::admin
