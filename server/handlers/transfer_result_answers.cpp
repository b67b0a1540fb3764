// Result answers: the inquiry row first, then, for a definitive result, the inquired transfer.

#include <array>
#include <optional>
#include <span>

#include "platform/clock.h"
#include "platform/text.h"
#include "server/handlers/answer_update.h"
#include "server/handlers/check_resp_code.h"
#include "server/handlers/received_moment.h"
#include "server/handlers/transfer_answer_handlers.h"

namespace kovo::handlers {

namespace {

// These fields sit at the same offsets as the Fee, CmsCode and ProcResult inquiry columns, so the
// transfer row gets the values the inquiry row stores.
constexpr protocol::MessageField kFee{"", 187, 9, protocol::FieldKind::kText};
constexpr protocol::MessageField kCmsCode{"", 196, 16, protocol::FieldKind::kText};
constexpr protocol::MessageField kProcResult{"", 234, 4, protocol::FieldKind::kText};
// The transfer processing number starts at byte 238 in both bodies. It is 6 bytes wide in the
// general answer and 12 in the collection and payment answers, matching their TaProcNo columns.
constexpr protocol::MessageField kShortTaProcNo{"", 238, 6, protocol::FieldKind::kText};
constexpr protocol::MessageField kLongTaProcNo{"", 238, 12, protocol::FieldKind::kText};
// The raw reads are compared with four blanks, untrimmed, to tell an unfilled code from a real
// one.
constexpr std::string_view kFourBlanks = "    ";

// Each entry gives a column, an offset and a width. ErrCode is read at 85. The rest run without
// gaps from 134 to 300: for example, Dummy covers 244 plus 56 bytes.
constexpr std::array kGeneralInquiryColumns{
    AnswerColumn{"ErrCode", 85, 4, Take::kTrimmed},
    AnswerColumn{"MoBankNo", 134, 15, Take::kTrimmed},
    AnswerColumn{"TRANS_BankID", 149, 2, Take::kTrimmed},
    AnswerColumn{"BankNo", 151, 15, Take::kTrimmed},
    AnswerColumn{"Gubun", 166, 2, Take::kTrimmed},
    AnswerColumn{"Price", 168, 13, Take::kTrimmed},
    AnswerColumn{"ProcTime", 181, 6, Take::kTrimmed},
    AnswerColumn{"Fee", 187, 9, Take::kTrimmed},
    AnswerColumn{"CmsCode", 196, 16, Take::kTrimmed},
    AnswerColumn{"Name", 212, 16, Take::kName},
    AnswerColumn{"SubSeq", 228, 6, Take::kTrimmed},
    AnswerColumn{"ProcResult", 234, 4, Take::kTrimmed},
    AnswerColumn{"TaProcNo", 238, 6, Take::kTrimmed},
    AnswerColumn{"Dummy", 244, 56, Take::kTrimmed},
};

// The collection and payment answers carry the same body; the two accounts trade places.
constexpr std::array<AnswerColumn, 18> LiquorInquiryColumns(std::string_view firstAccount,
                                                            std::string_view secondAccount) {
  // The array is positional, and only the two account column names change between the kinds, so
  // the offsets are identical. This body runs from 134 to 300, ending with 290 plus 10. JuminNo is
  // taken as Take::kSecret, and JuFlag is taken as received.
  return {{
      {"ErrCode", 85, 4, Take::kTrimmed},
      {firstAccount, 134, 15, Take::kTrimmed},
      {"TRANS_BankID", 149, 2, Take::kTrimmed},
      {secondAccount, 151, 15, Take::kTrimmed},
      {"Dummy1", 166, 2, Take::kTrimmed},
      {"Price", 168, 13, Take::kTrimmed},
      {"ProcTime", 181, 6, Take::kTrimmed},
      {"Fee", 187, 9, Take::kTrimmed},
      {"CmsCode", 196, 16, Take::kTrimmed},
      {"Name", 212, 16, Take::kName},
      {"SubSeq", 228, 6, Take::kTrimmed},
      {"ProcResult", 234, 4, Take::kTrimmed},
      {"TaProcNo", 238, 12, Take::kTrimmed},
      {"JuminNo", 250, 13, Take::kSecret},
      {"JuFlag", 263, 1, Take::kAsReceived},
      {"JuMoney", 264, 13, Take::kTrimmed},
      {"nonJuMoney", 277, 13, Take::kTrimmed},
      {"Dummy2", 290, 10, Take::kTrimmed},
  }};
}
// In a collection answer, bytes 134 to 148 are stored as BankNo and bytes 151 to 165 as MoBankNo.
// A payment answer stores them the other way round.
constexpr auto kCollectionInquiryColumns = LiquorInquiryColumns("BankNo", "MoBankNo");
constexpr auto kPaymentInquiryColumns = LiquorInquiryColumns("MoBankNo", "BankNo");

// The general transfer's result code, or nullopt when the answer settles nothing.
std::optional<std::string> GeneralResultCode(Log& log, const protocol::Message& message) {
  // head is the response code and process is bytes 234 to 237. Neither is trimmed, so a value such
  // as "00  " matches no case.
  const std::string head = message.responseCode();
  const std::string process = message.read(kProcResult);
  // Bank "26" prefers the process code. A blank process with head "0000" gives "0000", and both
  // blank gives nullopt.
  if (message.bankId() == "26") {
    log.AddLog("신한은행 이체처리 결과조회 : ["_cp949 + head + " : " + process + " : " +
               message.read(kInquiredTransferNumber) + "]");
    if (process != kFourBlanks) return process;
    if (head != kFourBlanks) return head;
    return std::nullopt;
  }
  // Other banks: head "0000" with process "1234" gives "1234". Head "0100" gives "0100" whatever
  // the process holds. Head "0200" gives nullopt, and the GICHE row is not written.
  if (head == "0000" && process == "0000") return std::string("0000");
  if (head == "0000" && process != kFourBlanks) return process;
  if (head == "0100") return std::string("0100");
  return std::nullopt;
}

}  // namespace

// Holds what differs between the collection and payment answers, so HandleLiquorResult runs one
// path for both. handler names the answer in the digit-check logs.
struct LiquorResultKind {
  std::string_view handler;
  std::string_view inquiryTable;
  std::span<const AnswerColumn> inquiryColumns;
  std::string_view inquiryErrorLine;  // UTF-8
  bool trimResponseCode;              // the code CheckRespCode gets
  std::string_view transferTable;
  std::string_view transferCondition;  // followed by the inquired number
  std::string_view transferErrorLine;  // UTF-8
  std::string_view successLine;        // UTF-8
};

namespace {

// The collection answer passes CheckRespCode a trimmed head. Each error line ends in "[", and
// HandleLiquorResult appends the code, the number, "][", the statement and "]".
constexpr LiquorResultKind kCollectionResult{
    "ProcRecv611100",
    "ICHERESULT_102",
    kCollectionInquiryColumns,
    "수납이체처리결과조회 업데이트 에러 : [",
    true,
    "CMSJICHE102",
    "WHERE (ErrCode <> '0000' or ErrCode is Null) and SeqNo = ",
    "수납이체 업데이트 에러<결과조회응답> : [",
    "주류수납이체처리결과조회 수신 성공"};
// Unlike the collection table's, this condition passes over a row whose ErrCode is still NULL.
constexpr LiquorResultKind kPaymentResult{"ProcRecv612100",
                                          "ICHERESULT_103",
                                          kPaymentInquiryColumns,
                                          "지급이체처리결과조회 업데이트 에러 : [",
                                          false,
                                          "CMSJICHE103",
                                          "WHERE ErrCode <> '0000' and SeqNo = ",
                                          "지급이체 업데이트 에러<결과조회응답> : [",
                                          "주류 지급이체처리결과조회 수신 성공 : "};

}  // namespace

Outcome TransferAnswerHandlers::ProcRecv610100(const protocol::Message& message) {
  // A message number that is not digits returns false before the database is touched.
  if (!MessageNumberIsDigits(log_, message, "ProcRecv610100")) return false;
  const std::string code = message.messageCode();
  const std::string number = message.seqNo();

  const std::string inquirySql =
      AnsweredRowUpdate(database_.Mydb1(), message, "ICHERESULT", kGeneralInquiryColumns).Text();
  // If the ICHERESULT write fails, its outcome is returned and GICHE is left untouched.
  if (const Outcome updated = Execute(inquirySql); !updated) {
    log_.AddLog(WithDatabaseError(" 일반이체처리 결과조회 업데이트 에러 : ["_cp949 + code + "]-[" +
                                      number + "][" + inquirySql,
                                  updated));
    return updated;
  }
  log_.AddLog("일반이체처리 결과조회 업데이트: ["_cp949 + inquirySql + "]");
  log_.AddLog(" 일반 이체처리 결과 조회 수신 성공 : ["_cp949 + code + "]-[" + number + "]");
  // The inquired number goes into the WHERE clause unquoted. When it is not digits, the transfer
  // is skipped but the answer still counts as handled.
  if (!InquiredNumberIsDigits(message, "ProcRecv610100")) return true;

  const std::optional<std::string> result = GeneralResultCode(log_, message);
  const QDateTime moment = ReceivedMoment();
  const std::string today = dateText(moment);
  // The statement is built even when no code settles, so its text can be logged. The WHERE clause
  // matches only today's send date and passes over a row already at "0000".
  UpdateStatement transfer(database_.Mydb1(), "GICHE");
  transfer.Set("ErrCode", TrimBlanks(result.value_or("")))
      .Set("Fee", TrimBlanks(message.read(kFee)))
      .Set("CmsCode", TrimBlanks(message.read(kCmsCode)))
      .Set("taprocno", TrimBlanks(message.read(kShortTaProcNo)))
      .MarkAnswered(moment)
      .Where("WHERE (ErrCode <> '0000' or ErrCode is Null) and SeqNo = " +
             message.read(kInquiredTransferNumber) + " and SendDate = '" + today + "'");
  const std::string transferSql = transfer.Text();

  // When no code settles, the statement is only logged as not run, and the answer still returns
  // true.
  if (!result) {
    log_.AddLog("GICHE TABLE UPDATE \"수행->FALSE\" SQL:["_cp949 + transferSql + "]");
    return true;
  }
  log_.AddLog("GICHE TABLE UPDATE \"수행->TRUE\" SQL:["_cp949 + transferSql + "]");
  // A failed GICHE write returns the database outcome after the inquiry row has already been
  // stored.
  if (const Outcome updated = Execute(transferSql); !updated) {
    log_.AddLog(WithDatabaseError("일반 이체테이블 업데이트 에러<이체처리결과조회수신>: ["_cp949 +
                                      code + number + "][" + transferSql + "]",
                                  updated));
    return updated;
  }
  log_.AddLog("GICHE TABLE 업데이트 성공<이체처리결과조회수신> : "_cp949 + message.responseCode() +
              number);
  return true;
}

Outcome TransferAnswerHandlers::ProcRecv611100(const protocol::Message& message) {
  return HandleLiquorResult(message, kCollectionResult);
}

Outcome TransferAnswerHandlers::ProcRecv612100(const protocol::Message& message) {
  return HandleLiquorResult(message, kPaymentResult);
}

// Unlike the general path, the transfer row is written only when CheckRespCode accepts the head
// and process and the inquired number is digits. Its ErrCode is the trimmed process code.
Outcome TransferAnswerHandlers::HandleLiquorResult(const protocol::Message& message,
                                                   const LiquorResultKind& kind) {
  if (!MessageNumberIsDigits(log_, message, kind.handler)) return false;
  const std::string code = message.messageCode();
  const std::string number = message.seqNo();

  const UpdateStatement inquiry =
      AnsweredRowUpdate(database_.Mydb1(), message, kind.inquiryTable, kind.inquiryColumns);
  // If the inquiry row fails, nothing else runs, and the transfer row is left as it was.
  if (const Outcome updated = Execute(inquiry.Text()); !updated) {
    // The statement carries the resident number, which stays out of the log.
    log_.AddLog(WithDatabaseError(
        text::toCp949(kind.inquiryErrorLine) + code + number + "][" + inquiry.LoggedText() + "]",
        updated));
    return updated;
  }

  const std::string head = message.responseCode();
  std::string process = message.read(kProcResult);
  // Inquired-number validation runs only after CheckRespCode accepts, because of &&
  // short-circuiting.
  if (CheckRespCode(log_, message.bankId(), kind.trimResponseCode ? TrimBlanks(head) : head,
                    process) &&
      InquiredNumberIsDigits(message, kind.handler)) {
    const QDateTime moment = ReceivedMoment();
    const std::string today = dateText(moment);
    UpdateStatement transfer(database_.Mydb1(), kind.transferTable);
    // TaProcNo takes the 12-byte field, where the general path uses 6 bytes.
    transfer.Set("ErrCode", TrimBlanks(process))
        .Set("Fee", TrimBlanks(message.read(kFee)))
        .Set("CmsCode", TrimBlanks(message.read(kCmsCode)))
        .Set("TaProcNo", TrimBlanks(message.read(kLongTaProcNo)))
        .MarkAnswered(moment)
        .Where(std::string(kind.transferCondition) + message.read(kInquiredTransferNumber) +
               " and SendDate ='" + today + "'");
    const std::string transferSql = transfer.Text();
    if (const Outcome updated = Execute(transferSql); !updated) {
      log_.AddLog(WithDatabaseError(
          text::toCp949(kind.transferErrorLine) + code + number + "][" + transferSql + "]",
          updated));
      return updated;
    }
  }
  // Success is logged and true returned whether or not the transfer row was written.
  log_.AddLog(text::toCp949(kind.successLine) + code + number);
  return true;
}

}  // namespace kovo::handlers
