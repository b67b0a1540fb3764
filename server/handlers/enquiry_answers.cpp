// The five row-completing answers differ only in their table, columns and log lines.

#include <array>
#include <span>

#include "platform/text.h"
#include "server/handlers/answer_update.h"
#include "server/handlers/enquiry_answer_handlers.h"

namespace kovo::handlers {

namespace {

// A log line around the answer's code and number: prefix + code + between + number + suffix.
// Texts are UTF-8.
struct CodeNumberLine {
  std::string_view prefix;
  std::string_view between;
  std::string_view suffix;

  // Only the three fixed texts pass through toCp949; the code and number are appended as the
  // message returns them. With an empty between, as in every kind but the totals, code and number
  // run together.
  std::string For(const protocol::Message& message) const {
    return text::toCp949(prefix) + message.messageCode() + text::toCp949(between) +
           message.seqNo() + text::toCp949(suffix);
  }
};

// Every column list below starts with this entry, so each answer stores its error code; the SMS
// list holds it alone.
constexpr AnswerColumn kErrCode{"ErrCode", 85, 4, Take::kTrimmed};

constexpr std::array kVasTrsumColumns{
    kErrCode,
    AnswerColumn{"TransDate", 120, 8, Take::kTrimmed},
    AnswerColumn{"Ibgum_tot_gun", 136, 7, Take::kTrimmed},
    AnswerColumn{"Ibgum_tot_money", 143, 13, Take::kTrimmed},
    AnswerColumn{"Ibgum_cnl_gun", 156, 7, Take::kTrimmed},
    AnswerColumn{"Ibgum_cnl_Money", 163, 13, Take::kTrimmed},
    AnswerColumn{"Chul_tot_gun", 176, 7, Take::kTrimmed},
    AnswerColumn{"Chul_tot_money", 183, 13, Take::kTrimmed},
    AnswerColumn{"Chul_cnl_gun", 196, 7, Take::kTrimmed},
    AnswerColumn{"Chul_cnl_money", 203, 13, Take::kTrimmed},
    AnswerColumn{"Fee_gun", 216, 7, Take::kTrimmed},
    AnswerColumn{"Fee_Money", 223, 13, Take::kTrimmed},
};

// Read as start and width, Dummy at 201 with width 99 runs to the 300th byte, the end of the
// received message.
constexpr std::array kAmtSearchColumns{
    kErrCode,
    AnswerColumn{"BankNo", 120, 15, Take::kTrimmed},
    AnswerColumn{"Sign", 135, 1, Take::kTrimmed},
    AnswerColumn{"JanWon", 136, 13, Take::kTrimmed},
    AnswerColumn{"Param1", 149, 13, Take::kTrimmed},
    AnswerColumn{"Param2", 162, 13, Take::kTrimmed},
    AnswerColumn{"Param3", 175, 13, Take::kTrimmed},
    AnswerColumn{"AbleWon", 188, 13, Take::kTrimmed},
    AnswerColumn{"Dummy", 201, 99, Take::kTrimmed},
};

// The resident-number check stays out of the log.
constexpr std::array kTaNameSearchColumns{
    kErrCode,
    AnswerColumn{"Fee", 195, 9, Take::kTrimmed},
    AnswerColumn{"Name", 220, 16, Take::kName},
    AnswerColumn{"RRNOCHECK", 242, 13, Take::kSecret},
};

constexpr std::array kSmsTransColumns{kErrCode};

// A blank count cannot be written bare: such an answer is refused.
constexpr std::array kTCountSearchColumns{
    kErrCode,
    AnswerColumn{"DepositCnt", 128, 6, Take::kBareNumber},
    AnswerColumn{"BGDataCnt", 134, 6, Take::kBareNumber},
    AnswerColumn{"TaErrCnt", 140, 6, Take::kBareNumber},
    AnswerColumn{"Dummy1", 146, 6, Take::kTrimmed},
    AnswerColumn{"Dummy2", 152, 6, Take::kTrimmed},
    AnswerColumn{"Dummy3", 158, 6, Take::kTrimmed},
    AnswerColumn{"Dummy4", 164, 6, Take::kTrimmed},
    AnswerColumn{"Dummy5", 170, 6, Take::kTrimmed},
    AnswerColumn{"Dummy6", 176, 6, Take::kTrimmed},
    AnswerColumn{"Dummy7", 182, 6, Take::kTrimmed},
    AnswerColumn{"Dummy8", 188, 6, Take::kTrimmed},
    AnswerColumn{"Dummy9", 194, 6, Take::kTrimmed},
    AnswerColumn{"Dummy10", 200, 100, Take::kTrimmed},
};

}  // namespace

// One kind per row-completing handler; CompleteRow takes everything that differs between them from
// it, so a new answer of this shape needs only a new constant and a one-line handler.
struct EnquiryAnswerKind {
  std::string_view handler;
  std::string_view table;
  std::span<const AnswerColumn> columns;
  // Only kVasTrsum uses kLeft; every other kind passes kWritten to AnsweredRowUpdate.
  ReceiveTime receiveTime;
  // The error line is errorPrefix + code + number, followed by "][" + statement + "]" or, when
  // statementOnOwnLine, by a second line holding the statement alone. UTF-8.
  std::string_view errorPrefix;
  // True only for kTaNameSearch, whose prefix has no bracket, so its error reads prefix, code and
  // number, with the statement on a line of its own.
  bool statementOnOwnLine;
  CodeNumberLine successLine;
};

namespace {

// Its success line brackets both values: code C and number N give prefix + "C]-[N]".
constexpr EnquiryAnswerKind kVasTrsum{"ProcRecv310400",
                                      "VAS_TRSUM",
                                      kVasTrsumColumns,
                                      ReceiveTime::kLeft,
                                      "ProcRecv310400 Update Sql Error   : [",
                                      false,
                                      {"가상계좌 거래집계응답 업데이트 성공 : [", "]-[", "]"}};
constexpr EnquiryAnswerKind kAmtSearch{"ProcRecv610300",
                                       "AMT_SEARCH",
                                       kAmtSearchColumns,
                                       ReceiveTime::kWritten,
                                       "잔액조회 응답 Update sql Error : [",
                                       false,
                                       {"잔액조회 전문 수신 : ", "", ""}};
constexpr EnquiryAnswerKind kTaNameSearch{"ProcRecv610600",
                                          "TA_NAME_SEARCH",
                                          kTaNameSearchColumns,
                                          ReceiveTime::kWritten,
                                          " Error   : ",
                                          true,
                                          {"타행계좌 성명 조회 전문 수신 : ", "", ""}};
constexpr EnquiryAnswerKind kSmsTrans{"ProcRecv910900",
                                      "SMS_Trans",
                                      kSmsTransColumns,
                                      ReceiveTime::kWritten,
                                      "SMS 수신전문 Update SQL Error : [",
                                      false,
                                      {"SMS 응답 전문 수신 : ", "", ""}};
constexpr EnquiryAnswerKind kTCountSearch{"ProcRecv9010990",
                                          "TCount_Search",
                                          kTCountSearchColumns,
                                          ReceiveTime::kWritten,
                                          "통지건수 조회 Update SQL Error   : [",
                                          false,
                                          {"통지건수 조회 전문 수신 : [", "", "]"}};

// Ten text bytes at 120; ProcRecv9919100 trims the blanks, so an all-blank field yields an empty
// id.
constexpr protocol::MessageField kSmsId{"", 120, 10, protocol::FieldKind::kText};

}  // namespace

EnquiryAnswerHandlers::EnquiryAnswerHandlers(database::ServerDatabase& database, Log& log,
                                             SharedSettings& settings, SmsIdDisplay showSmsId)
    : database_(database), log_(log), settings_(settings), showSmsId_(std::move(showSmsId)) {}

Outcome EnquiryAnswerHandlers::ProcRecv310400(const protocol::Message& message) {
  return CompleteRow(message, kVasTrsum);
}

Outcome EnquiryAnswerHandlers::ProcRecv610300(const protocol::Message& message) {
  return CompleteRow(message, kAmtSearch);
}

// Nothing is read or written; the answer counts as done.
Outcome EnquiryAnswerHandlers::ProcRecv610500(const protocol::Message&) { return true; }

Outcome EnquiryAnswerHandlers::ProcRecv610600(const protocol::Message& message) {
  return CompleteRow(message, kTaNameSearch);
}

Outcome EnquiryAnswerHandlers::ProcRecv910900(const protocol::Message& message) {
  return CompleteRow(message, kSmsTrans);
}

Outcome EnquiryAnswerHandlers::ProcRecv9010990(const protocol::Message& message) {
  return CompleteRow(message, kTCountSearch);
}

// Checks the digits, builds the UPDATE for the row of this message number, runs it, and logs
// either the kind's error line or its success line; on failure the statement's Outcome is returned
// as it is.
Outcome EnquiryAnswerHandlers::CompleteRow(const protocol::Message& message,
                                           const EnquiryAnswerKind& kind) {
  // Both checks run before anything is built, so refused input writes nothing; || skips the column
  // check once the number fails.
  if (!MessageNumberIsDigits(log_, message, kind.handler) ||
      !BareColumnsAreDigits(log_, message, kind.handler, kind.columns)) {
    return false;
  }
  const UpdateStatement update =
      AnsweredRowUpdate(database_.Mydb1(), message, kind.table, kind.columns, kind.receiveTime);
  // A retry Outcome and a not-handled Outcome both test false here; returning updated itself keeps
  // its kind and error text for the dispatcher.
  if (const Outcome updated = RunAnswerStatement(database_, update.Text()); !updated) {
    // The code and number are joined with no separator between them.
    const std::string error =
        text::toCp949(kind.errorPrefix) + message.messageCode() + message.seqNo();
    if (kind.statementOnOwnLine) {
      log_.AddLog(WithDatabaseError(error, updated));
      log_.AddLog(update.LoggedText());
    } else {
      // Either form logs LoggedText rather than Text, the form the column list relies on to keep
      // RRNOCHECK out of the log.
      log_.AddLog(WithDatabaseError(error + "][" + update.LoggedText() + "]", updated));
    }
    return updated;
  }
  // Reached whenever the statement ran, including when no row matched.
  log_.AddLog(kind.successLine.For(message));
  return true;
}

Outcome EnquiryAnswerHandlers::ProcRecv9919100(const protocol::Message& message) {
  // Stored whatever the response code, so an answer with a blank id clears gbSmsID.
  settings_.gbSmsID = TrimBlanks(message.read(kSmsId));
  log_.AddLog("SMS 로그인 응답 전문 수신 : "_cp949 + message.messageCode() + message.seqNo() +
              " : " + settings_.gbSmsID);
  const bool member = !settings_.gbSmsID.empty();
  // With no display callback, the id is still stored and logged. A caption C and id abc show as
  // "C[SMS ID : abc]" with the label on; an empty id shows C alone with the label off.
  if (showSmsId_) {
    showSmsId_(
        member ? settings_.gbCaption + "[SMS ID : " + settings_.gbSmsID + "]" : settings_.gbCaption,
        member);
  }
  return true;
}

}  // namespace kovo::handlers
