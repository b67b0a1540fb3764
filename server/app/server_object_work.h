#pragma once
// The object service's work on the server's own state, done by the running ServerCore: the send
// dispatcher, the bank records' open state, the business-open commands and the shared notice
// text and SMS id. Runs on the main thread only (the service hands every call over).
//
// While the server is not running (start-up not done or ended early, or shut down) nothing is
// built or queued: CreatSendData answers false, the open commands do nothing and no bank is
// known, so a call that arrives around start-up or shut-down cannot queue messages that no
// link would send.

#include "server/app/server_core.h"
#include "server/object/main_thread_work.h"

namespace kovo::app {

class ServerObjectWork final : public object::MainThreadWork {
 public:
  explicit ServerObjectWork(ServerCore& core) : core_(core) {}

  bool CreatSendData(const SendRequest& request) override;
  std::optional<char> BankOpenState(const std::string& Bankid, const std::string& Firmid) override;
  void OpenAllBanks() override;
  void OpenBank(const std::string& Bankid, const std::string& Firmid) override;
  std::string CommonNotice() override;
  std::string SmsId() override;

 private:
  ServerCore& core_;
};

}  // namespace kovo::app
