#pragma once
// The handlers of the notices the network sends unasked: deposits (0200300), virtual-account
// deposits (0200900), held bills (0200400) and other-bank transfer failures (0400100).

#include <map>
#include <string>
#include <tuple>

#include "server/banks/bank_list.h"
#include "server/banks/bank_services.h"
#include "server/core/link_limits.h"
#include "server/core/shared_settings.h"
#include "server/handlers/auto_sms.h"
#include "server/handlers/message_handler.h"
#include "server/protocol/message.h"

namespace kovo::handlers {

struct NoticeKind;  // what tells the four apart; defined with the routine that handles them

// Each handler queues the business reply (the notice with its reply code; a deposit
// cancellation of a cancellation-answer bank only while gbVACCT_RESP_CANCEL is on), stores the
// notice as a row of its table, and, for a notice dated today whose bank has a record, queues
// one re-request (kind 'C') per number missing between the record's counter and the notice
// and raises the counter. The transfer-failure notice then asks `autoSms` for an SMS to the
// payee while gbSmsID is set and gbSMS_AUTO_TA_ERR is on.
//
// Done when the row is stored, also when the notice was stored before (the unique key refuses
// a second row; no SMS is made again, the reply goes again). Not handled when the INSERT fails
// for its own reason (the reply goes all the same; the failure and the statement are logged),
// or when the message is refused: a message number or notice number that is not digits is
// logged whole and nothing is done. A passing error of the database (the INSERT, or the SMS)
// gives a retry before anything is owed: the next try of the same notice takes a row its cut
// INSERT stored as its own, makes the SMS still due, and queues the reply last, once.
//
// Re-requests of one bank, firm and kind are bounded a day in all (SetReRequestsPerDay): once
// the bound is reached, the rest of the day's missing numbers are not asked for (one log line)
// and the counter follows the notices, so a notice repeated with a high number cannot use up
// the day's message numbers nor the send link. None once no message number can be had: the
// counter then stops at the last number asked for, with a log line, and the next notice asks
// for the rest. Main thread only; every reference must outlive the object. Register a handler
// with BindHandler.
class NoticeHandlers {
 public:
  NoticeHandlers(banks::BankServices& services, banks::BankList& banks,
                 const SharedSettings& settings, AutoSms& autoSms);

  Outcome ProcRecv200300(const protocol::Message& message);  // DEPOSIT
  Outcome ProcRecv200900(const protocol::Message& message);  // V_DEPOSIT
  Outcome ProcRecv200400(const protocol::Message& message);  // DRAFT
  Outcome ProcRecv400100(const protocol::Message& message);  // TA_ICHE_ERR

  void SetReRequestsPerDay(int bound) { reRequestsPerDay_ = bound; }

 private:
  Outcome HandleNotice(const protocol::Message& message, const NoticeKind& kind);
  // The reply the notice is owed, its log lines written; queued once the notice is stored.
  protocol::Message NoticeReply(const protocol::Message& message, const NoticeKind& kind,
                                bool cancellation);
  void QueueMissingNumbers(banks::TConfig& bank, const NoticeKind& kind, int number,
                           const std::string& today);
  void QueueReply(const protocol::Message& reply);
  // Retry when the SMS waits for the database.
  Outcome MakeAutoSmsIfDue(const protocol::Message& message);

  banks::BankServices& services_;
  banks::BankList& banks_;
  const SharedSettings& settings_;
  AutoSms& autoSms_;
  int reRequestsPerDay_ = LinkLimits{}.reRequestsPerDay;
  struct DayCount {
    int asked = 0;
    bool boundLogged = false;
  };
  // Today's re-requests by bank, firm and re-request code.
  std::string reRequestDay_;
  std::map<std::tuple<std::string, std::string, int>, DayCount> reRequested_;
  // The notice whose last try stopped on a passing error (its bytes), to be tried again next.
  std::string retrying_;
};

}  // namespace kovo::handlers
