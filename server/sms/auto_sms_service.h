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

// MakeAutoSms reserves a message number, looks the payee up by the account (GetTelNo), builds
// the text from the company name of table config, the payee's name and bank and the case text,
// and writes the row as InsertAutoSms does. A payee whose three phone parts are all empty gets
// no SMS, with a log line. A number that cannot be had, or a passing error of the database
// (db::isPassing) in the look-up, the row, its "Commit" or its request, gives kWait: asked again
// with the same key, the SMS goes on with the number it reserved and, when its INSERT was tried,
// the row that INSERT may have stored (looked up by that number), so it is made and queued once.
// An error of a statement itself is logged and ends the SMS (kDone). The number stays used
// whatever follows: a gap in the day's numbers is harmless, the network never sees it.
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
  std::string waitReason() const override { return waitReason_; }

  // The first payee of table daesang with this account (trailing blanks do not count) whose
  // bank code is in table allbank: its name, its phone number (sms::PayeePhoneNumber, empty when
  // it has none) and the bank's name. False when there is none, or after an error (logged unless
  // it is passing).
  bool GetTelNo(const std::string& AcctNo, std::string& Name, std::string& TelNo,
                std::string& BankName);

  // Writes the SMS request row of number SeqNo (user "AUTOSMS", receiver "HELP002", bank "00"),
  // commits it and asks the builders to send it. A failure of any step but a passing one is
  // logged with the statement; nothing is retried.
  void InsertAutoSms(const std::string& SeqNo, const std::string& SendId,
                     const std::string& RecvName, const std::string& RecvTelNo,
                     const std::string& SendTelNo, const std::string& Message,
                     const std::string& Dummy, const std::string& CommonDummy);

 private:
  enum class Payee { kFound, kNotFound, kFailed, kWait };
  // What the SMS of one request has done so far, kept while it waits.
  struct Pending {
    std::string key;
    int number = 0;         // its message number, once reserved
    bool rowTried = false;  // its INSERT was sent
  };

  handlers::AutoSmsResult Make(const handlers::AutoSmsRequest& request);
  handlers::AutoSmsResult Wait(const std::string& why);
  // GetTelNo, telling a look-up that failed (logged) or may do later apart from a missing payee.
  Payee LookUpPayee(const std::string& AcctNo, std::string& Name, std::string& TelNo,
                    std::string& BankName);
  handlers::AutoSmsResult Insert(const std::string& SeqNo, const std::string& SendId,
                                 const std::string& RecvName, const std::string& RecvTelNo,
                                 const std::string& SendTelNo, const std::string& Message,
                                 const std::string& Dummy, const std::string& CommonDummy);
  // Whether today's SMS row of this number is there.
  bool RowStored(const std::string& SeqNo);
  void LogInsertFailure(const std::string& RecvName, const std::string& RecvTelNo,
                        const std::string& sql, const std::string& error);

  database::ServerDatabase& database_;
  Log& log_;
  numbering::MessageNumbering& numbering_;
  builders::RequestBuilders& builders_;
  const ServerConfig& config_;
  Pending pending_;
  std::string waitReason_;
};

}  // namespace kovo::sms
