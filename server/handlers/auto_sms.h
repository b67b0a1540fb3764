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
};

enum class AutoSmsResult {
  kDone,           // the SMS was made, or its own failure was logged
  kNoNumber,       // no message number could be reserved; nothing is logged
  kPayeeNotFound,  // no payee for the account; the caller logs its not-found line
};

// Makes one automatic SMS. Runs on the main thread; never throws (database errors are logged
// inside and reported as kDone, as the number is used up by then).
class AutoSms {
 public:
  virtual ~AutoSms() = default;
  virtual AutoSmsResult MakeAutoSms(const AutoSmsRequest& request) = 0;
};

// Makes no SMS: behaves as if no number could be had, which callers pass over silently. For
// handlers run without the SMS service.
class NullAutoSms final : public AutoSms {
 public:
  AutoSmsResult MakeAutoSms(const AutoSmsRequest&) override { return AutoSmsResult::kNoNumber; }
};

}  // namespace kovo::handlers
