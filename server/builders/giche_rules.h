#pragma once
// The two rules of the general transfer (GICHE) that depend on the row:
// - accounts: a "20" transfer at bank "20" sends BankNo first and MoBankNo second, every other
//   row MoBankNo first and BankNo second (Gubun and Bankid compared fitted to 2 bytes);
// - name: a "30" transfer of bank "23" to another bank sends the row's Name as text, every other
//   row the company name between shift codes.

#include <optional>
#include <string>
#include <string_view>

#include "server/builders/builder_definition.h"

namespace kovo::builders {

// The values layout::kFirstAccount, kSecondAccount and kGicheName (the name's 16 bytes, fitted)
// of the row; nullopt for any other name.
std::optional<std::string> GicheValue(std::string_view name, const RowSource& row);

}  // namespace kovo::builders
