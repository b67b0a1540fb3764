/*
 * Works out the GICHE values that depend on the row: which of BankNo and MoBankNo fills each
 * account field, and whether the name field carries the row's Name or the shift-wrapped company
 * name.
 */
#include "server/builders/giche_rules.h"

#include "server/builders/request_layouts.h"
#include "server/protocol/field_routines.h"

namespace kovo::builders {
namespace {

constexpr int kNameWidth = 16;

std::string FittedTo2(const RowSource& row, std::string_view column) {
  return protocol::PadSpace(row.column(column), 2, true);
}

// Without control characters and blanks at either end.
std::string_view Trimmed(std::string_view text) {
  auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<std::string> GicheValue(std::string_view name, const RowSource& row) {
  if (name == layout::kFirstAccount || name == layout::kSecondAccount) {
    // Example: Gubun "20" and Bankid "20" set bankNoFirst, so the first account is BankNo and the
    // second MoBankNo; Gubun "30" swaps them.
    const bool bankNoFirst = FittedTo2(row, "Gubun") == "20" && FittedTo2(row, "Bankid") == "20";
    const bool first = name == layout::kFirstAccount;
    return row.column(first == bankNoFirst ? "BankNo" : "MoBankNo");
  }
  if (name == layout::kGicheName) {
    const std::string bankId = FittedTo2(row, "Bankid");
    // Gubun is trimmed here but fitted to two bytes in the account rule; the row's Name is used
    // only when Trans_BankID, fitted, differs from bank "23".
    const bool ownName = Trimmed(row.column("Gubun")) == "30" && bankId == "23" &&
                         FittedTo2(row, "Trans_BankID") != bankId;
    if (ownName) return protocol::PadSpace(row.column("Name"), kNameWidth, true);
    return protocol::WrapSoSi(row.companyName, kNameWidth);
  }
  return std::nullopt;
}

}  // namespace kovo::builders
