#pragma once
// The work an object-service client asks of the server's own state (bank records, send queue,
// shared notice text and SMS id). The server implements it over the objects it owns; every call
// runs on the main thread, one at a time, between the window's own events. Texts are cp949.

#include <optional>
#include <string>

#include "server/core/send_request.h"

namespace kovo::object {

class MainThreadWork {
 public:
  virtual ~MainThreadWork() = default;

  // The send dispatcher: builds and queues the messages of one client range. An exception
  // counts as a raised error of the dispatcher.
  virtual bool CreatSendData(const SendRequest& request) = 0;

  // Open state ('Y', 'N' or 'E') of the first bank record with this bank code and firm id, or
  // nothing when the server holds no such record.
  virtual std::optional<char> BankOpenState(const std::string& Bankid,
                                            const std::string& Firmid) = 0;
  // The business-open command: open messages for every bank.
  virtual void OpenAllBanks() = 0;
  // Queues the business-open message of every bank record with this bank code and firm id.
  virtual void OpenBank(const std::string& Bankid, const std::string& Firmid) = 0;

  // gbCommMsg, the last common notice.
  virtual std::string CommonNotice() = 0;
  // gbSmsID, empty while no SMS login answer is held.
  virtual std::string SmsId() = 0;
};

}  // namespace kovo::object
