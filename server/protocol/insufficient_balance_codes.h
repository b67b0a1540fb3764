#pragma once
// The response code by which each bank reports an insufficient balance, indexed by the bank
// code as a number. Only codes 1 to 99 have an entry; any other code has none and matches no
// response code.

#include <optional>
#include <string_view>

namespace kovo::protocol {

class InsufficientBalanceCodeTable {
 public:
  // The bank's 4-character code, or nullopt for a bank code outside 1..99.
  constexpr std::optional<std::string_view> operator[](int bankCode) const {
    if (bankCode < 1 || bankCode > 99) return std::nullopt;
    switch (bankCode) {
      case 5:
        return "0404";
      case 20:
        return "5608";
      case 21:
        return "U302";
      case 26:
        return "1500";
      case 31:
        return "3601";
      case 32:
        return "0067";
      case 61:
      case 62:
      case 63:
      case 64:
      case 65:
        return "E659";
      case 71:
        return "U217";
      default:
        return "0133";
    }
  }

  // True when `responseCode` is the bank's insufficient-balance code; false for a bank code
  // without an entry.
  constexpr bool matches(int bankCode, std::string_view responseCode) const {
    const std::optional<std::string_view> code = (*this)[bankCode];
    return code && *code == responseCode;
  }
};

inline constexpr InsufficientBalanceCodeTable InsufficientBalanceCodes{};

}  // namespace kovo::protocol
