#pragma once
// The handlers of the network's business-day messages (open, close, system check, failure
// notices and the answers to the server's own) and of the virtual-account service's totals
// request (0300400) and payee enquiry (0300300).

#include <functional>

#include "server/banks/bank_list.h"
#include "server/banks/bank_services.h"
#include "server/core/shared_settings.h"
#include "server/handlers/message_handler.h"
#include "server/protocol/message.h"

namespace kovo::handlers {

struct BusinessDayKind;  // what tells the open, close and failure handlers apart

// The open, close and failure handlers set the open state of the message's bank and firm with
// UpdateBankOpenStat and then refresh the bank grid through `showBankStat`; the network's own
// messages are answered with their echo reply (the reply rule), queued with the arming rule.
// An answer to the server's open (0810100) counts only with response "0000" or blanks, one to
// its restart (0811100) only with "0000": otherwise nothing changes and the result is false.
// Every other of them returns true. A database error of UpdateBankOpenStat reaches the caller.
//
// ProcRecv300400 answers with 0310400: the day's deposits and cancellations of the firm from
// table deposit, under a new message number; true when queued (the dispatcher arms the send
// link). False, with a log line, when no message number can be had or a sum does not fit its
// field. ProcRecv300300 answers the payee enquiry with the holder name of option
// VACCT_RESP_RECVER, and not at all while that is empty; true when answered.
//
// Main thread only; every reference must outlive the object. Register with BindHandler.
class BusinessDayHandlers {
 public:
  BusinessDayHandlers(banks::BankServices& services, banks::BankList& banks,
                      const SharedSettings& settings, std::function<void()> showBankStat);

  Outcome ProcRecv800100(const protocol::Message& message);  // open of a virtual-account bank
  Outcome ProcRecv800300(const protocol::Message& message);  // close of a virtual-account bank
  Outcome ProcRecv800800(const protocol::Message& message);  // system check
  Outcome ProcRecv600900(const protocol::Message& message);  // failure notice of the network
  Outcome ProcRecv610900(const protocol::Message& message);  // answer to our failure notice
  Outcome ProcRecv810100(const protocol::Message& message);  // answer to our open
  Outcome ProcRecv811100(const protocol::Message& message);  // answer to our restart
  Outcome ProcRecv810300(const protocol::Message& message);  // answer to our close
  Outcome ProcRecv300400(const protocol::Message& message);  // virtual-account totals request
  Outcome ProcRecv300300(const protocol::Message& message);  // payee enquiry

 private:
  Outcome HandleBusinessDay(const protocol::Message& message, const BusinessDayKind& kind);

  banks::BankServices& services_;
  banks::BankList& banks_;
  const SharedSettings& settings_;
  std::function<void()> showBankStat_;
};

}  // namespace kovo::handlers
