#pragma once
// The handlers of the network's answers to enquiries, SMS requests and count requests (0310400,
// 0610300, 0610500, 0610600, 0910900, 9010990) and of the SMS login answer (9919100).

#include <functional>
#include <string>

#include "server/core/log.h"
#include "server/core/shared_settings.h"
#include "server/database/server_database.h"
#include "server/handlers/message_handler.h"
#include "server/protocol/message.h"

namespace kovo::handlers {

// Tells the handlers of one family apart; defined where the family is handled.
struct EnquiryAnswerKind;

// The row-completing handlers write the answer's fields, trimmed, into the request row of the
// answer's message number and today's date and mark it answered (SR_FLAG '4'; the receive date
// and time too, except the virtual-account totals). True when the statement ran; a row that is
// not there is no error. On a database error they send "commit", log the statement and return
// false. A message number, or a count written bare, that is not digits is logged and refused:
// false, and no statement runs. No "commit" follows a statement that ran.
//
// The SMS login answer sets gbSmsID to its id (blanks trimmed, whatever the response code) and
// shows it: `showSmsId` gets the caption (gbCaption, with "[SMS ID : id]" while an id is held)
// and whether the SMS label is shown.
//
// Main thread only; every reference must outlive the object. Register with BindHandler.
class EnquiryAnswerHandlers {
 public:
  using SmsIdDisplay = std::function<void(const std::string& caption, bool smsMember)>;

  EnquiryAnswerHandlers(database::ServerDatabase& database, Log& log, SharedSettings& settings,
                        SmsIdDisplay showSmsId);

  Outcome ProcRecv310400(const protocol::Message& message);   // VAS_TRSUM
  Outcome ProcRecv610300(const protocol::Message& message);   // AMT_SEARCH
  Outcome ProcRecv610500(const protocol::Message& message);   // nothing to store
  Outcome ProcRecv610600(const protocol::Message& message);   // TA_NAME_SEARCH
  Outcome ProcRecv910900(const protocol::Message& message);   // SMS_Trans
  Outcome ProcRecv9010990(const protocol::Message& message);  // TCount_Search
  Outcome ProcRecv9919100(const protocol::Message& message);  // the SMS login: gbSmsID

 private:
  Outcome CompleteRow(const protocol::Message& message, const EnquiryAnswerKind& kind);

  database::ServerDatabase& database_;
  Log& log_;
  SharedSettings& settings_;
  SmsIdDisplay showSmsId_;
};

}  // namespace kovo::handlers
