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
  const int number = numbering_.GetNextDescNo(1);
  if (number <= 0) return handlers::AutoSmsResult::kNoNumber;

  std::string name, phone, bankName;
  if (!GetTelNo(request.account, name, phone, bankName)) {
    return handlers::AutoSmsResult::kPayeeNotFound;
  }
  if (phone.empty()) {
    log_.AddLog("AutoSms not sent, the payee has no phone number : [" + name + "]-[" +
                request.account + "]");
    return handlers::AutoSmsResult::kDone;
  }
  InsertAutoSms(std::to_string(number), request.senderId, name, phone,
                ReplyNumber(request.replyNumber),
                AutoSmsText(config_.Opt, name, bankName, request.caseText), "", "");
  return handlers::AutoSmsResult::kDone;
}

bool AutoSmsService::GetTelNo(const std::string& AcctNo, std::string& Name, std::string& TelNo,
                              std::string& BankName) {
  const std::string sql =
      " select a.Name, a.Telno_1, a.Telno_2, a.Telno_3, b.BankName from daesang a, allbank b  "
      "where a.bankno = " +
      database_.Mydb1().quote(AcctNo) + " and a.BankId = b.BankId";
  try {
    db::Result& payee = database_.OpenSelectSql(sql);
    if (!payee.next()) return false;
    Name = payee.value("Name");
    TelNo =
        PayeePhoneNumber(payee.value("Telno_1"), payee.value("Telno_2"), payee.value("Telno_3"));
    BankName = payee.value("BankName");
    return true;
  } catch (const db::Error& error) {
    log_.AddLog("GetTelNo Sql Error : [" + sql + "] : " + db::describe(error));
    return false;
  }
}

void AutoSmsService::InsertAutoSms(const std::string& SeqNo, const std::string& SendId,
                                   const std::string& RecvName, const std::string& RecvTelNo,
                                   const std::string& SendTelNo, const std::string& Message,
                                   const std::string& Dummy, const std::string& CommonDummy) {
  const db::Connection& connection = database_.Mydb1();
  const auto quoted = [&connection](std::string_view value) {
    return connection.quote(value) + ", ";
  };
  const QDateTime now = clock().now();
  std::string sql;
  try {
    // The number is written bare: it must be the digits of a number we reserved.
    if (!db::isDigits(SeqNo)) throw std::invalid_argument("message number is not digits");
    sql =
        "INSERT INTO Sms_Trans (   SendDate , SendTime , Service  , SeqNo    , SendId   , "
        "RecvId   , BankId   , UserId   , SendFlag , TranSeqNo, RecvName , RecvTelNo, SendTelNo, "
        "Message  , Dummy    , SR_Flag  , Up_GubunCode  , Common_Dummy ) VALUES ( " +
        quoted(dateText(now)) + quoted(timeText(now)) + quoted("QX2") + SeqNo + ", " +
        quoted(SendId) + quoted("HELP002") + quoted("00") + quoted("AUTOSMS") + "1, " + SeqNo +
        ", " + quoted(RecvName) + quoted(RecvTelNo) + quoted(SendTelNo) + quoted(Message) +
        quoted(Dummy) + "1, " + quoted("0900900") + connection.quote(CommonDummy) + ")";
    database_.ExecUpdateSql(sql);
    database_.ExecUpdateSql("Commit");
    builders_.CreatSendData({"0900900", "AUTOSMS", SeqNo, SeqNo, "", true});
  } catch (const std::exception& error) {
    log_.AddLog("SMS Insert Fail : [" + RecvName + "]-[" + RecvTelNo + "]" + "Sql문장["_cp949 +
                sql + "] : " + db::describe(error));
  }
}

}  // namespace kovo::sms
