#pragma once
// What the upstream network answers to the requests the server sends it, built from each
// request's bytes:
//   - the business open (0800100) and close (0800300): the open answer 0810100 and the close
//     answer 0810300, the reply rule applied to the request (ids exchanged, send flag '2',
//     response "0000", the rest as sent);
//   - a general transfer (0100100, 0101100): its successful answer (0110100, 0111100) by the
//     reply rule, with the sign and balance of the company's account after the transfer and the
//     transfer's fee in the body;
//   - anything else: no answer.
//
// Balances are kept per first account of the requests (the company's account), each opening
// at kOpeningBalance: a collection (Gubun "20") adds the price, any other transfer takes it,
// and the fee is taken from both. A transfer to the bank's own customers (Trans_BankID equal to
// the header's BankID) costs nothing, one to another bank kOtherBankFee.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kovo::peers {

class NetworkAnswers {
 public:
  static constexpr std::int64_t kOpeningBalance = 100'000'000;
  static constexpr std::int64_t kOtherBankFee = 500;

  // The answer's 300 bytes; nullopt for a message that is not 300 bytes or has no answer.
  std::optional<std::string> AnswerTo(std::string_view request);

 private:
  std::map<std::string, std::int64_t> balances_;
};

}  // namespace kovo::peers
