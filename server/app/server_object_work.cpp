/*
 * Forwards the object service's calls to ServerCore. Every call except CommonNotice and SmsId acts
 * only while core_.running() holds; CreatSendData relies on the core's own check for this.
 */
#include "server/app/server_object_work.h"

namespace kovo::app {

bool ServerObjectWork::CreatSendData(const SendRequest& request) {
  return core_.CreatSendData(request);
}

// Answers the open state of the first record matching both ids, and nullopt when no record
// matches.
std::optional<char> ServerObjectWork::BankOpenState(const std::string& Bankid,
                                                    const std::string& Firmid) {
  if (!core_.running()) return std::nullopt;
  for (const banks::TConfig& bank : core_.BankList.records()) {
    if (bank.BankID == Bankid && bank.FirmID == Firmid) return bank.OpenStat;
  }
  return std::nullopt;
}

void ServerObjectWork::OpenAllBanks() {
  if (core_.running()) core_.businessDayCommands().OpenBusinessDay();
}

void ServerObjectWork::OpenBank(const std::string& Bankid, const std::string& Firmid) {
  if (!core_.running()) return;
  for (const banks::TConfig& bank : core_.BankList.records()) {
    // Each record that matches both ids sends its own open message.
    if (bank.BankID == Bankid && bank.FirmID == Firmid) {
      core_.controlMessages().SendOpenBank(bank.BankID, bank.FirmID, bank.RecvID);
    }
  }
}

std::string ServerObjectWork::CommonNotice() { return core_.settings().gbCommMsg; }

std::string ServerObjectWork::SmsId() { return core_.settings().gbSmsID; }

}  // namespace kovo::app
