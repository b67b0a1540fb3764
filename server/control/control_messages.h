#pragma once
// The control messages the server sends the network of its own accord: the business open and
// close of every bank, and the restart and failure notice of the virtual-account banks.

#include <QDateTime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "server/banks/bank_list.h"
#include "server/banks/bank_services.h"
#include "server/control/retried_sends.h"
#include "server/protocol/message.h"

namespace kovo::control {

// Message codes of the control messages.
inline constexpr int kBusinessOpenCode = 800100;
inline constexpr int kVirtualAccountRestartCode = 801100;
inline constexpr int kFailureNoticeCode = 600900;
inline constexpr int kBusinessCloseCode = 800300;

// Where a control message goes.
struct ControlAddress {
  std::string_view service;  // "QX2" or "VAS"
  std::string_view recvId;
  std::string_view firmId;
  std::string_view bankId;
};

// A control message: the header (send flag '1', sender `sendId`, the code, `seqNo` zero-filled,
// the date and time of `moment`, blank response code and common area) and a blank body.
protocol::Message BuildControlMessage(std::string_view sendId, const ControlAddress& address,
                                      int code, int seqNo, const QDateTime& moment);

// Builds and queues control messages for the bank records, in list order, each with a message
// number of its own. A record for which no number can be had (numbering failing after its
// bounded retries) is skipped with a log line. Every routine but SendCloseAll applies the send
// queue's arming rule after its last record; the close's caller does that. An empty list
// queues nothing. Main thread only.
//
// The business open and close are owed to the network: they go as owed messages (SendQueue's
// owed lane), sent again until the network acknowledges them or their day is over, and
// `keepOwed` (when given) keeps them in the send journal as soon as they are queued, so a
// restart sends them too. The restart and the failure notice go once, as requests.
class ControlMessages {
 public:
  ControlMessages(banks::BankServices& services, banks::BankList& banks,
                  std::function<void()> keepOwed = {});

  // Business open for every record, with the record's service. Logs each message's header.
  void SendOpenAll();
  // Business open for one bank, always with service "QX2". Logs the header.
  void SendOpenBank(const std::string& BankID, const std::string& FirmID,
                    const std::string& RecvID);
  // Virtual-account restart for every "VAS" record of bank "04". Logs each with its tag.
  void SendKBReStart();
  // Failure notice for every "VAS" record of banks 4, 11 and 26 (compared as numbers), each
  // after the operator answered its Yes/No question with anything but No.
  void SendErrNoti();
  // Business close for every record, with the record's service, queued on `sends` as work the
  // day owes: each record's close takes its number once, and waits in `sends` while no number
  // can be had. Nothing runs before the caller runs `sends`. Logs only what waits.
  void SendCloseAll(RetriedSends& sends);

 private:
  // Reserves a number, builds and queues one message; logs `logTag` + header unless nullopt.
  void Queue(const ControlAddress& address, int code, const std::optional<std::string>& logTag);
  // Builds and queues one message under `seqNo`.
  void QueueNumbered(const ControlAddress& address, int code, int seqNo,
                     const std::optional<std::string>& logTag);

  banks::BankServices& services_;
  banks::BankList& banks_;
  std::function<void()> keepOwed_;
};

}  // namespace kovo::control
