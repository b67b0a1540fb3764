#pragma once
// The automatic SMS to a payee, as the transfer answer handlers ask for it. The handlers decide
// whether one is due and supply the case text; an AutoSms makes it (number, payee lookup, text,
// row, queueing). The server plugs in sms::AutoSmsService.

#include <string>

namespace kovo::handlers {

struct AutoSmsRequest {
  std::string senderId;     // the answer's header bytes 26-35 as received (our own sender id)
  std::string account;      // the account to look the payee up by, 15 bytes as received
  std::string replyNumber;  // the reply-number option's contents as stored
  std::string caseText;     // cp949, put after the payee part of the text
  // The received message the SMS is made for (its bytes): asked again with the same key after
  // kWait, the SMS goes on with what its earlier try did.
  std::string key = {};
};

enum class AutoSmsResult {
  kDone,           // the SMS was made and queued, or its own failure was logged
  kPayeeNotFound,  // no payee for the account; the caller logs its not-found line
  kWait,           // a passing error kept it from being made: ask again later (waitReason())
};

// Makes one automatic SMS, once per key: after kWait the same request goes on where its earlier
// try stopped (the number it reserved, the row it may have written), so no second row is made.
// Runs on the main thread; never throws.
class AutoSms {
 public:
  virtual ~AutoSms() = default;
  virtual AutoSmsResult MakeAutoSms(const AutoSmsRequest& request) = 0;
  // What the last kWait waits for, for the log ("1205 Lock wait timeout exceeded; ...").
  virtual std::string waitReason() const { return {}; }
};

// Makes no SMS: behaves as if it was made. For handlers run without the SMS service.
class NullAutoSms final : public AutoSms {
 public:
  AutoSmsResult MakeAutoSms(const AutoSmsRequest&) override { return AutoSmsResult::kDone; }
};

}  // namespace kovo::handlers
