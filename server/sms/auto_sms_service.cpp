/*
 * Makes the automatic SMS of a request: a reserved message number, the payee looked up by account,
 * the text built from the config and the payee, and a Sms_Trans row that is inserted, committed
 * and handed to the builders to send. Between calls, pending_ carries one request's progress: a
 * call that returns kWait keeps its number and whether its INSERT was sent, so a repeat with the
 * same key resumes instead of starting over. A passing database error gives kWait and sets
 * waitReason_. Any other error is logged and ends as kDone. InsertAutoSms runs the same Insert
 * with pending_ cleared on both sides.
 */
#include "server/sms/auto_sms_service.h"

#include <exception>

#include "platform/clock.h"
#include "platform/db.h"
#include "platform/text.h"
#include "server/sms/sms_text.h"

namespace kovo::sms {

AutoSmsService::AutoSmsService(database::ServerDatabase& database, Log& log,
                               numbering::MessageNumbering& numbering,
                               builders::RequestBuilders& builders, const ServerConfig& config)
    : database_(database), log_(log), numbering_(numbering), builders_(builders), config_(config) {}

handlers::AutoSmsResult AutoSmsService::MakeAutoSms(const handlers::AutoSmsRequest& request) {
  // A request asked again after kWait goes on with its earlier try's number and row.
  if (pending_.key != request.key || request.key.empty()) pending_ = Pending{request.key};
  const handlers::AutoSmsResult result = Make(request);
  // Any settled result, payee not found included, drops the progress, so the next call with the
  // same key starts with a new number.
  if (result != handlers::AutoSmsResult::kWait) pending_ = Pending{};
  return result;
}

handlers::AutoSmsResult AutoSmsService::Make(const handlers::AutoSmsRequest& request) {
  using handlers::AutoSmsResult;
  // The number is reserved once per pending request; zero or less means none was had, so nothing
  // is stored and the next try reserves again.
  if (pending_.number <= 0) {
    const int number = numbering::ReserveMessageNumber(numbering_, log_);
    if (number <= 0) return Wait("no message number for the SMS");
    pending_.number = number;
  }

  std::string name, phone, bankName;
  // kFailed was already logged in LookUpPayee and ends the SMS as kDone; kWait has already set
  // waitReason_ through Wait.
  switch (LookUpPayee(request.account, name, phone, bankName)) {
    case Payee::kFound:
      break;
    case Payee::kNotFound:
      return AutoSmsResult::kPayeeNotFound;
    case Payee::kFailed:
      return AutoSmsResult::kDone;
    case Payee::kWait:
      return AutoSmsResult::kWait;
  }
  // PayeePhoneNumber is empty only when all three stored parts are blank.
  if (phone.empty()) {
    log_.AddLog("AutoSms not sent, the payee has no phone number : [" + name + "]-[" +
                request.account + "]");
    return AutoSmsResult::kDone;
  }
  // The reserved number, as digits, becomes SeqNo; config_.Opt is passed as the company-name part
  // of the text.
  return Insert(std::to_string(pending_.number), request.senderId, name, phone,
                ReplyNumber(request.replyNumber),
                AutoSmsText(config_.Opt, name, bankName, request.caseText), "", "");
}

// The reason stays until the next Wait; a later success does not clear it.
handlers::AutoSmsResult AutoSmsService::Wait(const std::string& why) {
  waitReason_ = why;
  return handlers::AutoSmsResult::kWait;
}

namespace {

const char* const kPayeeSelect =
    " select a.Name, a.Telno_1, a.Telno_2, a.Telno_3, b.BankName from daesang a, allbank b  "
    "where a.bankno = ";

}  // namespace

AutoSmsService::Payee AutoSmsService::LookUpPayee(const std::string& AcctNo, std::string& Name,
                                                  std::string& TelNo, std::string& BankName) {
  // Only AcctNo comes from outside, and it goes through quote; the rest is fixed text.
  const std::string sql =
      kPayeeSelect + database_.Mydb1().quote(AcctNo) + " and a.BankId = b.BankId";
  try {
    db::Result& payee = database_.OpenSelectSql(sql);
    // Only the first matching row is read.
    if (!payee.next()) return Payee::kNotFound;
    Name = payee.value("Name");
    TelNo =
        PayeePhoneNumber(payee.value("Telno_1"), payee.value("Telno_2"), payee.value("Telno_3"));
    BankName = payee.value("BankName");
    return Payee::kFound;
  } catch (const db::Error& error) {
    // Not a missing payee: a look-up that may do later waits, any other is logged.
    if (db::isPassing(error.number())) {
      Wait(db::describe(error));
      return Payee::kWait;
    }
    log_.AddLog("GetTelNo Sql Error : [" + sql + "] : " + db::describe(error));
    return Payee::kFailed;
  }
}

// Not found, failed and waiting all give false; a passing error still sets waitReason_ through
// LookUpPayee.
bool AutoSmsService::GetTelNo(const std::string& AcctNo, std::string& Name, std::string& TelNo,
                              std::string& BankName) {
  return LookUpPayee(AcctNo, Name, TelNo, BankName) == Payee::kFound;
}

void AutoSmsService::InsertAutoSms(const std::string& SeqNo, const std::string& SendId,
                                   const std::string& RecvName, const std::string& RecvTelNo,
                                   const std::string& SendTelNo, const std::string& Message,
                                   const std::string& Dummy, const std::string& CommonDummy) {
  // Clearing before keeps a waiting MakeAutoSms's rowTried from skipping this INSERT; clearing
  // after keeps this call's marks from leaking into the next MakeAutoSms. Insert's result is not
  // returned.
  pending_ = Pending{};
  Insert(SeqNo, SendId, RecvName, RecvTelNo, SendTelNo, Message, Dummy, CommonDummy);
  pending_ = Pending{};
}

handlers::AutoSmsResult AutoSmsService::Insert(const std::string& SeqNo, const std::string& SendId,
                                               const std::string& RecvName,
                                               const std::string& RecvTelNo,
                                               const std::string& SendTelNo,
                                               const std::string& Message,
                                               const std::string& Dummy,
                                               const std::string& CommonDummy) {
  const db::Connection& connection = database_.Mydb1();
  // Each quoted value carries its trailing ", "; the last column uses quote alone.
  const auto quoted = [&connection](std::string_view value) {
    return connection.quote(value) + ", ";
  };
  // Read once, so SendDate and SendTime come from the same instant.
  const QDateTime now = clock().now();
  std::string sql;
  try {
    // The number is written bare: it must be the digits of a number we reserved.
    if (!db::isDigits(SeqNo)) throw std::invalid_argument("message number is not digits");
    // Bare values: SeqNo twice (SeqNo and TranSeqNo), SendFlag 1 and SR_Flag 1.
    sql =
        "INSERT INTO Sms_Trans (   SendDate , SendTime , Service  , SeqNo    , SendId   , "
        "RecvId   , BankId   , UserId   , SendFlag , TranSeqNo, RecvName , RecvTelNo, SendTelNo, "
        "Message  , Dummy    , SR_Flag  , Up_GubunCode  , Common_Dummy ) VALUES ( " +
        quoted(dateText(now)) + quoted(timeText(now)) + quoted("QX2") + SeqNo + ", " +
        quoted(SendId) + quoted("HELP002") + quoted("00") + quoted("AUTOSMS") + "1, " + SeqNo +
        ", " + quoted(RecvName) + quoted(RecvTelNo) + quoted(SendTelNo) + quoted(Message) +
        quoted(Dummy) + "1, " + quoted("0900900") + connection.quote(CommonDummy) + ")";
    // An earlier try whose INSERT met a passing error may have stored the row all the same.
    if (!pending_.rowTried || !RowStored(SeqNo)) {
      pending_.rowTried = true;
      database_.ExecUpdateSql(sql);
    }
    // Commit runs on every try, also when the row was found already stored.
    database_.ExecUpdateSql("Commit");
    // Reached only after the commit; an error thrown here meets the same handlers as the
    // statements.
    builders_.CreatSendData({"0900900", "AUTOSMS", SeqNo, SeqNo, "", true});
  } catch (const db::Error& error) {
    // The wait keeps pending_ for the next call with the same key; a non-passing database error is
    // logged and the SMS ends.
    if (db::isPassing(error.number())) return Wait(db::describe(error));
    LogInsertFailure(RecvName, RecvTelNo, sql, db::describe(error));
  } catch (const std::exception& error) {
    LogInsertFailure(RecvName, RecvTelNo, sql, db::describe(error));
  }
  return handlers::AutoSmsResult::kDone;
}

// SeqNo is written bare, having passed isDigits in Insert; the search is limited to todayText's
// date and user AUTOSMS.
bool AutoSmsService::RowStored(const std::string& SeqNo) {
  return !database_
              .OpenSelectSql("SELECT SeqNo FROM Sms_Trans WHERE SendDate = '" + todayText() +
                             "' and SeqNo = " + SeqNo + " and UserId = 'AUTOSMS'")
              .empty();
}

void AutoSmsService::LogInsertFailure(const std::string& RecvName, const std::string& RecvTelNo,
                                      const std::string& sql, const std::string& error) {
  // The whole statement goes into the log with the receiver and the error.
  log_.AddLog("SMS Insert Fail : [" + RecvName + "]-[" + RecvTelNo + "]" + "Sql문장["_cp949 + sql +
              "] : " + error);
}

}  // namespace kovo::sms
