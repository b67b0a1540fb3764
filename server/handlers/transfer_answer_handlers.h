#pragma once
// The handlers of the network's answers to transfer requests (0110100, 0111100, 0112100,
// 0113100) and to transfer-result inquiries (0610100, 0611100, 0612100).

#include <string>
#include <string_view>

#include "server/core/log.h"
#include "server/core/shared_settings.h"
#include "server/database/server_database.h"
#include "server/handlers/auto_sms.h"
#include "server/handlers/message_handler.h"
#include "server/protocol/message.h"

namespace kovo::handlers {

// The number of the transfer a result answer reports on (0610100, 0611100, 0612100).
inline constexpr protocol::MessageField kInquiredTransferNumber{"SeqNo", 128, 6,
                                                                protocol::FieldKind::kNumber};

// Tables that tell the handlers of one family apart; defined where the family is handled.
struct TransferAnswerKind;
struct LiquorResultKind;

// Each handler writes one answer into the request row it belongs to (keyed by the answer's
// message number and today's date), marks the row answered (SR_FLAG '4') and returns true when
// its statements ran without a database error. A row that is not there is no error. On a
// database error it sends "commit", logs the statement and returns false. A message whose
// message number is not all digits is logged and refused: false, and no statement runs. A
// result answer whose inquired transfer number is not all digits still completes its inquiry
// row; only the transfer row is left as it is, with a log line.
//
// Transfer answers may then ask `autoSms` for an SMS to the payee, only while the SMS id
// gbSmsID is set. A transfer answer whose row holds it already (the same values, SR_FLAG '4':
// the network delivered it again) is logged and done, with no statement and no second SMS. A
// passing error of the database (a statement, the look-up or the SMS) gives a retry; the next try
// of the same answer repeats its UPDATE and finishes its SMS once. Result answers also complete the inquired transfer row when the result is
// definitive and the row has no success code yet.
//
// The option switches and gbSmsID are read from `settings` at each message. Main thread only;
// every reference must outlive the object. Register a handler with BindHandler.
class TransferAnswerHandlers {
 public:
  TransferAnswerHandlers(database::ServerDatabase& database, Log& log,
                         const SharedSettings& settings, AutoSms& autoSms);

  Outcome ProcRecvGIche(const protocol::Message& message);      // 0110100, 0111100 -> GICHE
  Outcome ProcRecvJIche_102(const protocol::Message& message);  // 0112100 -> CMSJICHE102
  Outcome ProcRecvJIche_103(const protocol::Message& message);  // 0113100 -> CMSJICHE103
  Outcome ProcRecv610100(const protocol::Message& message);     // ICHERESULT, then GICHE
  Outcome ProcRecv611100(const protocol::Message& message);     // ICHERESULT_102, then CMSJICHE102
  Outcome ProcRecv612100(const protocol::Message& message);     // ICHERESULT_103, then CMSJICHE103

 private:
  Outcome HandleTransferAnswer(const protocol::Message& message, const TransferAnswerKind& kind);
  // Retry when the SMS waits for the database.
  Outcome MakeAutoSmsIfDue(const protocol::Message& message, const TransferAnswerKind& kind);
  // `outcome`, remembering a retry of `message` so that its next try goes on where it stopped.
  Outcome WaitOn(const protocol::Message& message, Outcome outcome);
  Outcome HandleLiquorResult(const protocol::Message& message, const LiquorResultKind& kind);

  // False, with a line saying the transfer row is not updated, unless the inquired transfer
  // number is digits.
  bool InquiredNumberIsDigits(const protocol::Message& message, std::string_view handler);
  // Runs the statement (and "commit" after it when asked). After a database error sends
  // "commit" and returns the statement's outcome; the caller logs.
  Outcome Execute(const std::string& sql, bool commitAfter = false);

  database::ServerDatabase& database_;
  Log& log_;
  const SharedSettings& settings_;
  AutoSms& autoSms_;
  // The transfer answer whose last try stopped on a passing error (its bytes).
  std::string retrying_;
};

}  // namespace kovo::handlers
