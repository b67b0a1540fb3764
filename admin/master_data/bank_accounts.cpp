/*
 * Thin wrappers over the account-number rules: FormatAcctNo strips every '-' before hyphenating,
 * so formatted and bare input give the same result, while IsValidAcctNo checks the account exactly
 * as given.
 */
#include "admin/master_data/bank_accounts.h"

#include "platform/account_numbers.h"
#include "server/protocol/field_routines.h"

namespace kovo::admin {

std::string FormatAcctNo(std::string_view bankCode, std::string_view account) {
  return account_numbers::Hyphenate(bankCode, protocol::RemoveChar(account, '-'));
}

bool IsValidAcctNo(std::string_view bankCode, std::string_view account) {
  return account_numbers::AcctNoIsValid(bankCode, account);
}

}  // namespace kovo::admin
