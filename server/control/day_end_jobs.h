#pragma once
// The end-of-day job of the business close: one virtual-account transaction total (0300400) per
// open virtual-account bank, written into VAS_TRSUM and sent.

#include <optional>
#include <string>

#include "server/banks/bank_list.h"
#include "server/banks/bank_services.h"
#include "server/control/retried_sends.h"

namespace kovo::control {

// The message code of the virtual-account totals, the one end-of-day job.
inline constexpr int kVirtualAccountTotalsCode = 300400;

// CheckDayEnd(300400) queues on `sends`, for every bank record of service "VAS" whose open state
// is not 'N' (in list order, its ids as they are now, trimmed), the work of its total: a new
// message number, today's deposits (gubun "11", "12") and cancellations ("13", "14") of its firm
// summed from table deposit, one VAS_TRSUM row under that number, and its 0300400 built and
// queued as a message owed to the network. Nothing runs before the caller runs `sends`.
//
// The total is work the day owes: a passing database error, or no number to be had, leaves it
// waiting in `sends` (RetriedSends), and the next try goes on from where it stopped: the number
// is taken once, the row written once (a row whose INSERT may have reached the database before
// the error is looked for first), the message built once. Any other database error ends that
// bank's total with the line "0300400 가상계좌전문 DB error : " + the error + the bank, and the
// next bank follows. Other codes have no job. Main thread only.
class DayEndJobs {
 public:
  DayEndJobs(banks::BankServices& services, banks::BankList& banks, RetriedSends& sends);

  void CheckDayEnd(int code);

 private:
  // How far one bank's total has come.
  struct Total {
    std::string bankId;
    std::string firmId;
    std::string recvId;
    int seqNo = 0;           // 0: no number yet
    bool inserting = false;  // an INSERT was sent and may have been written
    bool written = false;    // the row is in VAS_TRSUM
    std::string sendTime;    // the time written into the row
  };
  // The request of the total's message once its row is written; nullopt when it was given up.
  std::optional<SendRequest> WriteVirtualAccountTotals(Total& total);
  void InsertRow(Total& total, const std::string& today);

  banks::BankServices& services_;
  banks::BankList& banks_;
  RetriedSends& sends_;
};

}  // namespace kovo::control
