// The four answers to re-requests differ only in their tables, the column rules that differ
// from their notice's, log lines, whether a failed order-row update ends them, and the response
// code of their follow-up.

#include <span>
#include <vector>

#include "platform/clock.h"
#include "platform/text.h"
#include "server/banks/notice_rerequest.h"
#include "server/handlers/notice_tables.h"
#include "server/handlers/received_moment.h"
#include "server/handlers/rerequest_answer_handlers.h"
#include "server/numbering/message_numbering.h"
#include "server/protocol/whole_number.h"

namespace kovo::handlers {
namespace {

// The network has no notice of the number asked for.
constexpr std::string_view kNoSuchNotice = "0100";

// A failure line: text (UTF-8) + message code + the notice number, or the message number.
struct FailureLine {
  std::string_view text;
  bool withMessageNumber;
};

}  // namespace

struct ReRequestAnswerKind {
  std::string_view handler;
  const NoticeTable* notices;
  std::string_view noSuchLine;    // the "0100" answer's line, before the numbers (UTF-8)
  std::string_view receivedLine;  // the closing line, before the numbers (UTF-8)
  std::string_view orderTable;
  int orderFrom = 134;  // the notice's body fields from this offset complete the order row
  std::span<const AnswerColumn> orderReplaced = {};  // order columns whose rule differs
  FailureLine updateFailure;
  bool updateFailureEnds = true;
  bool updateFailureShowsStatement = false;
  std::span<const NoticeColumn> insertReplaced = {};  // notice columns whose rule differs
  std::span<const std::string_view> insertLeft = {};  // notice columns not written
  FailureLine insertFailure;
  bool insertFailureShowsStatement = false;
  std::string_view followUpResponse = "    ";
};

namespace {

constexpr NoticeColumn kDepositInsertReplaced[] = {
    NameColumn("Name", 186, 16, Take::kNameTrimmedFitted, 14),
    TextColumn("common_dummy", 119, 1),  // the kind alone
};
constexpr NoticeColumn kVirtualDepositInsertReplaced[] = {
    NameColumn("NAME", 182, 16, Take::kNameTrimmedFitted, 14),
    TextColumn("COMMON_DUMMY", 89, 30),  // the common area without the kind
};
constexpr std::string_view kVirtualDepositInsertLeft[] = {"up_gubuncode"};
constexpr NoticeColumn kDraftInsertReplaced[] = {
    NameColumn("PUB_NAME", 191, 16, Take::kName),
    NameColumn("DEP_NAME", 207, 16, Take::kName),
};
constexpr std::string_view kDraftInsertLeft[] = {"ErrCode"};
constexpr AnswerColumn kDraftOrderReplaced[] = {
    {"PUB_NAME", 191, 16, Take::kNameTrimmedFitted, 13},
    {"DEP_NAME", 207, 16, Take::kNameTrimmedFitted, 13},
    {"PAY_DEPARTNAME", 247, 12, Take::kNameFitted, 11},
};

const ReRequestAnswerKind kDepositAnswer{
    .handler = "ProcRecv210640",
    .notices = &kDepositNotices,
    .noSuchLine = " 예금거래 결번요구 응답전문 수신 : 업무코드 : ",
    .receivedLine = "예금거래 결번요구 응답전문 수신 : 업무코드 : ",
    .orderTable = "DEPOSIT_ORDER",
    .updateFailure = {" 예금거래 결번요구 Update-Error : ", false},
    .updateFailureEnds = false,
    .insertReplaced = kDepositInsertReplaced,
    .insertFailure = {"예금요구통지 Insert-Error : ", true},
};
const ReRequestAnswerKind kVirtualDepositAnswer{
    .handler = "ProcRecv210970",
    .notices = &kVirtualDepositNotices,
    .noSuchLine = "조흥가상계좌통지결번요구 응답전문 수신 : 업무코드 : ",
    .receivedLine = "조흥가상계좌통지결번요구 응답전문 수신 : 업무코드 : ",
    .orderTable = "V_DEPOSIT_ORDER",
    .updateFailure = {"조흥가상계좌통지결번요구 Update-Error : ", false},
    .insertReplaced = kVirtualDepositInsertReplaced,
    .insertLeft = kVirtualDepositInsertLeft,
    .insertFailure = {"조흥가상계좌통지 Insert-Error : ", true},
};
const ReRequestAnswerKind kDraftAnswer{
    .handler = "ProcRecv210650",
    .notices = &kDraftNotices,
    .noSuchLine = "보관어음 결번요구 응답전문 수신 : 업무코드 : ",
    .receivedLine = "보관어음 결번요구 응답전문 수신 : 업무코드 : ",
    .orderTable = "DRAFT_ORDER",
    .orderReplaced = kDraftOrderReplaced,
    .updateFailure = {"보관어음 응답전문 Uptdate Error   : ", false},
    .insertReplaced = kDraftInsertReplaced,
    .insertLeft = kDraftInsertLeft,
    .insertFailure = {"보관어음응답전문 Insert Fail : ", false},
    .insertFailureShowsStatement = true,
    .followUpResponse = "0000",
};
const ReRequestAnswerKind kTransferFailureAnswer{
    .handler = "ProcRecv410640",
    .notices = &kTransferFailureNotices,
    .noSuchLine = "타행불능 결번요구 응답전문 수신 : 업무코드 : ",
    .receivedLine = "타행불능 결번요구 응답전문 수신 : 업무코드 : ",
    .orderTable = "TA_ICHE_ORDER",
    .orderFrom = 128,  // the order row also takes the notice number, BANK_SEQNO
    .updateFailure = {"타행불능 결번요구 응답 Update-Error : ", false},
    .updateFailureShowsStatement = true,
    .insertFailure = {"타행불능요구통지 Insert-Error : ", false},
    .insertFailureShowsStatement = true,
};

// The answer's code, message number and notice number after `line`.
std::string NumbersLine(std::string_view line, const protocol::Message& message) {
  return text::toCp949(line) + message.messageCode() + " 수신전문번호 : "_cp949 + message.seqNo() +
         " 통지전문번호 : "_cp949 + message.read(kNoticeNumber);
}

std::string FailureText(const FailureLine& line, const protocol::Message& message) {
  return text::toCp949(line.text) + message.messageCode() +
         (line.withMessageNumber ? message.seqNo() : message.read(kNoticeNumber));
}

// The order row's columns: the response code, then the notice's body fields from `orderFrom`,
// each by the notice's rule unless the kind replaces it.
std::vector<AnswerColumn> OrderColumns(const ReRequestAnswerKind& kind) {
  std::vector<AnswerColumn> columns{{"ErrCode", 85, 4, Take::kTrimmed}};
  for (const NoticeColumn& column : kind.notices->columns) {
    if (column.value != NoticeValue::kField || column.field.offset < kind.orderFrom) continue;
    AnswerColumn chosen = column.field;
    for (const AnswerColumn& replaced : kind.orderReplaced) {
      if (replaced.column == chosen.column) chosen = replaced;
    }
    columns.push_back(chosen);
  }
  return columns;
}

std::string WhereTodaysRow(const protocol::Message& message) {
  return "WHERE SeqNo = " + message.seqNo() + " and SendDate ='" + dateText(ReceivedMoment()) +
         "'";
}

}  // namespace

ReRequestAnswerHandlers::ReRequestAnswerHandlers(banks::BankServices& services, int maxPrevDayWalk)
    : services_(services), maxPrevDayWalk_(maxPrevDayWalk) {}

Outcome ReRequestAnswerHandlers::ProcRecv210640(const protocol::Message& message) {
  return HandleAnswer(message, kDepositAnswer);
}

Outcome ReRequestAnswerHandlers::ProcRecv210970(const protocol::Message& message) {
  return HandleAnswer(message, kVirtualDepositAnswer);
}

Outcome ReRequestAnswerHandlers::ProcRecv210650(const protocol::Message& message) {
  return HandleAnswer(message, kDraftAnswer);
}

Outcome ReRequestAnswerHandlers::ProcRecv410640(const protocol::Message& message) {
  return HandleAnswer(message, kTransferFailureAnswer);
}

Outcome ReRequestAnswerHandlers::HandleAnswer(const protocol::Message& message,
                                              const ReRequestAnswerKind& kind) {
  Log& log = services_.log;
  database::ServerDatabase& database = services_.database;
  if (message.responseCode() == kNoSuchNotice) {
    log.AddLog(NumbersLine(kind.noSuchLine, message) + " -> 전문번호 없음."_cp949);
    return false;
  }
  if (!NoticeNumbersAreDigits(log, message, *kind.notices, kind.handler)) return false;

  // A passing error of the database ends the answer: it runs again later, whole, and its
  // statements repeat harmlessly (the order row's UPDATE, the notice's unique key).
  const char reRequestKind = message.missingNoticeKind();
  if (reRequestKind == banks::kReRequestByClient) {
    const Outcome completed = CompleteOrderRow(message, kind);
    if (completed.retry() || (!completed && kind.updateFailureEnds)) return completed;
  }

  const InsertStatement insert = NoticeInsert(database.Mydb1(), message, *kind.notices,
                                              ReceivedMoment(), kind.insertReplaced,
                                              kind.insertLeft);
  Outcome failure = Outcome::Done();
  const StoreResult stored = StoreNotice(database, insert.Text(), failure);
  if (stored == StoreResult::kFailed) {
    database.CommitAfterError();
    log.AddLog(WithDatabaseError(FailureText(kind.insertFailure, message), failure));
    // Where no statement is logged, the notice itself is, so what was answered "1111" is kept.
    log.AddLog(kind.insertFailureShowsStatement
                   ? insert.LoggedText()
                   : std::string(kind.handler) +
                         " notice not stored, message : " + LoggedMessage(message, *kind.notices));
    // The batch runs it again, and the walk goes on then, once.
    if (failure.retry()) return failure;
  }

  if (reRequestKind == banks::kReRequestOfPrevDay) QueueNextOfWalk(message, kind);
  log.AddLog(NumbersLine(kind.receivedLine, message) + "->정상수신"_cp949);
  return true;
}

Outcome ReRequestAnswerHandlers::CompleteOrderRow(const protocol::Message& message,
                                                  const ReRequestAnswerKind& kind) {
  database::ServerDatabase& database = services_.database;
  const std::vector<AnswerColumn> columns = OrderColumns(kind);
  UpdateStatement update(database.Mydb1(), kind.orderTable);
  update.SetColumns(message, columns)
      .MarkAnswered(ReceivedMoment())
      .Where(WhereTodaysRow(message));
  const Outcome updated = RunAnswerStatement(database, update.Text());
  if (updated) return updated;
  services_.log.AddLog(WithDatabaseError(FailureText(kind.updateFailure, message), updated));
  if (kind.updateFailureShowsStatement) services_.log.AddLog(update.LoggedText());
  return updated;
}

void ReRequestAnswerHandlers::QueueNextOfWalk(const protocol::Message& message,
                                              const ReRequestAnswerKind& kind) {
  Log& log = services_.log;
  const std::string code = "0" + std::to_string(kind.notices->reRequestCode);
  const int next = static_cast<int>(protocol::WholeNumberOr(message.read(kNoticeNumber), 0)) + 1;
  const std::string walk =
      message.bankId() + "/" + message.firmId() + "/" + code + "/" + message.read(kNoticeDate);
  if (next > banks::kMaxNoticeNumber) {
    log.AddLog("Walk of " + walk + " ends: notice numbers end at " +
               std::to_string(banks::kMaxNoticeNumber));
    return;
  }
  // An answer the network delivered again asks for a step queued already.
  int& asked = walkAsked_[walk];
  if (next <= asked) return;
  int& length = walkLengths_[walk];
  if (length >= maxPrevDayWalk_) {
    log.AddLog("Walk of " + walk + " stopped after " + std::to_string(length) +
               " re-requests, at notice number " + std::to_string(next));
    return;
  }
  const int seqNo = numbering::ReserveMessageNumber(services_.numbering, log);
  if (seqNo == -1) {
    log.AddLog("Walk of " + walk + " stopped at notice number " + std::to_string(next) +
               ": no message number");
    return;
  }

  protocol::Message followUp = message;
  followUp.setSeqNo(std::to_string(seqNo));
  followUp.writeNumber(kNoticeNumber, std::to_string(next));
  followUp.setSendId(message.recvId());
  followUp.setRecvId(message.sendId());
  followUp.setMessageCode(kind.notices->reRequestCode);
  followUp.setSendFlag('1');
  followUp.setResponseCode(kind.followUpResponse);
  followUp.writeText(134, protocol::Message::kSize - 134, "");
  services_.sendQueue.AppendOwed(followUp);
  services_.sendQueue.ApplyArmingRule();
  ++length;
  asked = next;
}

}  // namespace kovo::handlers
