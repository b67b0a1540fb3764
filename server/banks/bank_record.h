#pragma once
// One trading bank (and firm id) as the server knows it: its business-open state and the last
// notice numbers received today.

#include <string>

namespace kovo::banks {

// Open states; the bank grid shows them in words.
inline constexpr char kNotOpen = 'N';
inline constexpr char kOpen = 'Y';
inline constexpr char kFailure = 'E';

struct TConfig {
  std::string BankID;  // 2-digit bank code
  std::string FirmID;  // the company's firm id at that bank, as stored
  std::string RecvID;  // receiver id of messages to that bank
  char OpenStat = kNotOpen;
  std::string BankName;
  std::string Service;   // protocol::kVirtualAccountService or kFirmBankingService
  int DepositMaxNo = 0;  // highest notice numbers received today, per notice kind
  int VDepositMaxNo = 0;
  int DraftMaxNo = 0;
  int TaErrMaxNo = 0;
};

}  // namespace kovo::banks
