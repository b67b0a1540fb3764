#pragma once
// The automatic SMS: a text to a payee, written into SMS_Trans and sent at once as a 0900900
// request, when a transfer answer or a transfer-failure notice asks for one.

#include <string>

#include "server/builders/request_builders.h"
#include "server/core/log.h"
#include "server/core/server_config.h"
#include "server/database/server_database.h"
#include "server/handlers/auto_sms.h"
#include "server/numbering/message_numbering.h"

namespace kovo::sms {

// MakeAutoSms reserves a message number (nothing more when none comes), looks the payee up by
// the account (GetTelNo), builds the text from the company name of table config, the payee's
// name and bank and the case text, and hands the row to InsertAutoSms. A payee whose three
// phone parts are all empty gets no SMS, with a log line. The number stays used whatever
// follows: a gap in the day's numbers is harmless, the network never sees it.
//
// Whether an SMS is due (the SMS id, the option switches) is the caller's decision. Statements
// go through Mydb1 with every value escaped; errors are logged, never thrown. Main thread only;
// every reference must outlive the object.
class AutoSmsService final : public handlers::AutoSms {
 public:
  AutoSmsService(database::ServerDatabase& database, Log& log,
                 numbering::MessageNumbering& numbering, builders::RequestBuilders& builders,
                 const ServerConfig& config);

  handlers::AutoSmsResult MakeAutoSms(const handlers::AutoSmsRequest& request) override;

  // The first payee of table daesang with this account (trailing blanks do not count) whose
  // bank code is in table allbank: its name, its phone number (sms::PayeePhoneNumber, empty when
  // it has none) and the bank's name. False when there is none, or after a logged error.
  bool GetTelNo(const std::string& AcctNo, std::string& Name, std::string& TelNo,
                std::string& BankName);

  // Writes the SMS request row of number SeqNo (user "AUTOSMS", receiver "HELP002", bank "00"),
  // commits it and asks the builders to send it. A failure of any step is logged with the
  // statement; nothing is retried.
  void InsertAutoSms(const std::string& SeqNo, const std::string& SendId,
                     const std::string& RecvName, const std::string& RecvTelNo,
                     const std::string& SendTelNo, const std::string& Message,
                     const std::string& Dummy, const std::string& CommonDummy);

 private:
  database::ServerDatabase& database_;
  Log& log_;
  numbering::MessageNumbering& numbering_;
  builders::RequestBuilders& builders_;
  const ServerConfig& config_;
};

}  // namespace kovo::sms
