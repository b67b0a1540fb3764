#pragma once
// The end-of-day job of the business close: one virtual-account transaction total (0300400) per
// open virtual-account bank, written into VAS_TRSUM and sent.

#include <string>

#include "server/banks/bank_list.h"
#include "server/banks/bank_services.h"
#include "server/control/retried_sends.h"

namespace kovo::control {

// The message code of the virtual-account totals, the one end-of-day job.
inline constexpr int kVirtualAccountTotalsCode = 300400;

// CheckDayEnd(300400) walks the bank records in order and, for every record of service "VAS"
// whose open state is not 'N', sums today's deposits (gubun "11", "12") and cancellations
// ("13", "14") of its firm in table deposit, writes one VAS_TRSUM row under a new message number
// and queues its send on `sends` (SendDataRetry). Its ids come from the record, trimmed. A bank
// for which no number can be had is skipped with a log line; a failing INSERT is logged
// ("0300400 가상계좌전문 DB error") and the next bank follows. A failing totals query passes
// out as db::Error and ends the job. Other codes have no job. Main thread only.
class DayEndJobs {
 public:
  DayEndJobs(banks::BankServices& services, banks::BankList& banks, RetriedSends& sends);

  void CheckDayEnd(int code);

 private:
  void WriteVirtualAccountTotals(const banks::TConfig& bank);

  banks::BankServices& services_;
  banks::BankList& banks_;
  RetriedSends& sends_;
};

}  // namespace kovo::control
