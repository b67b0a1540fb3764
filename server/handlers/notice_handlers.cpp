// The four notices differ only in their table, reply, log lines, the deposit's
// cancellation-answer rule and the transfer failure's SMS.

#include "server/handlers/notice_handlers.h"

#include <algorithm>
#include <array>
#include <optional>

#include "platform/clock.h"
#include "platform/text.h"
#include "server/banks/notice_rerequest.h"
#include "server/handlers/notice_tables.h"
#include "server/handlers/received_moment.h"
#include "server/numbering/message_numbering.h"
#include "server/protocol/reply_rule.h"
#include "server/protocol/whole_number.h"

namespace kovo::handlers {
namespace {

// A log line: the text (UTF-8), the received message code, the separator and the notice
// number. No line when the text is empty.
struct LogLine {
  std::string_view text;
  std::string_view separator;
};

constexpr protocol::MessageField kGubun{"", 149, 2, protocol::FieldKind::kText};
constexpr protocol::MessageField kPayeeAccount{"", 157, 15, protocol::FieldKind::kText};

// Deposit notices of these virtual-account banks ("VAS") carry cancellations, which are
// answered only when the option says so; their numbers are not tracked.
constexpr std::array kCancellationAnswerBanks{4, 5, 11, 20, 23, 26, 81};

}  // namespace

struct NoticeKind {
  std::string_view handler;
  const NoticeTable* table;
  bool cancellationRule = false;   // the deposit's: no reply or the option's code, no tracking
  bool commitAfterFailure = true;  // "commit" after a failed INSERT
  LogLine storedLine = {};         // after the INSERT
  LogLine failureLine;             // before the failed statement
  LogLine receivedLine = {};       // after the counter
  bool autoSms = false;
};

namespace {

const NoticeKind kDeposit{
    .handler = "ProcRecv200300",
    .table = &kDepositNotices,
    .cancellationRule = true,
    .commitAfterFailure = false,
    .storedLine = {"예금거래 명세통지 전문 수신 : ", " "},
    .failureLine = {"예금통지 Insert Fail : ", " "},
};
const NoticeKind kVirtualDeposit{
    .handler = "ProcRecv200900",
    .table = &kVirtualDepositNotices,
    .storedLine = {"조흥가상계좌통지 전문 수신 : ", " "},
    .failureLine = {"조흥가상계좌통지 Insert Fail : ", " "},
};
const NoticeKind kDraft{
    .handler = "ProcRecv200400",
    .table = &kDraftNotices,
    .failureLine = {" 보관어음통지 Insert Fail : ", ":"},
    .receivedLine = {"보관어음 통지 수신 : ", ""},
};
const NoticeKind kTransferFailure{
    .handler = "ProcRecv400100",
    .table = &kTransferFailureNotices,
    .failureLine = {"타행불능통지 Insert Fail : ", ""},
    .receivedLine = {"타행불능통지수신 : ", ""},
    .autoSms = true,
};

std::string Line(const LogLine& line, const protocol::Message& message) {
  return text::toCp949(line.text) + message.messageCode() + std::string(line.separator) +
         message.read(kNoticeNumber);
}

bool IsCancellationAnswerBank(const protocol::Message& message) {
  if (message.service() != protocol::kVirtualAccountService) return false;
  const auto bank = protocol::ParseWholeNumber(message.bankId());
  return bank && std::find(kCancellationAnswerBanks.begin(), kCancellationAnswerBanks.end(),
                           *bank) != kCancellationAnswerBanks.end();
}

bool IsCancellation(const protocol::Message& message) {
  const auto gubun = protocol::ParseWholeNumber(message.read(kGubun));
  return gubun && (*gubun == 13 || *gubun == 14);
}

std::string CodeText(int code) { return "0" + std::to_string(code); }

}  // namespace

NoticeHandlers::NoticeHandlers(banks::BankServices& services, banks::BankList& banks,
                               const SharedSettings& settings, AutoSms& autoSms)
    : services_(services), banks_(banks), settings_(settings), autoSms_(autoSms) {}

Outcome NoticeHandlers::ProcRecv200300(const protocol::Message& message) {
  return HandleNotice(message, kDeposit);
}

Outcome NoticeHandlers::ProcRecv200900(const protocol::Message& message) {
  return HandleNotice(message, kVirtualDeposit);
}

Outcome NoticeHandlers::ProcRecv200400(const protocol::Message& message) {
  return HandleNotice(message, kDraft);
}

Outcome NoticeHandlers::ProcRecv400100(const protocol::Message& message) {
  return HandleNotice(message, kTransferFailure);
}

Outcome NoticeHandlers::HandleNotice(const protocol::Message& message, const NoticeKind& kind) {
  Log& log = services_.log;
  database::ServerDatabase& database = services_.database;
  const NoticeTable& table = *kind.table;
  if (!NoticeNumbersAreDigits(log, message, table, kind.handler)) return false;

  const bool cancellationBank = kind.cancellationRule && IsCancellationAnswerBank(message);
  const bool cancellation = cancellationBank && IsCancellation(message);
  std::optional<protocol::Message> reply;
  if (!cancellation || settings_.gbVACCT_RESP_CANCEL)
    reply = NoticeReply(message, kind, cancellation);

  // A delivery that stopped on a passing error before: a row its INSERT stored then is its own,
  // and what follows the row is still due.
  const bool retried = retrying_ == message.bytes();
  retrying_.clear();

  const QDateTime moment = ReceivedMoment();
  const InsertStatement insert = NoticeInsert(database.Mydb1(), message, table, moment);
  Outcome failure = Outcome::Done();
  StoreResult stored = StoreNotice(database, insert.Text(), failure);
  if (stored == StoreResult::kAlreadyStored && retried) stored = StoreResult::kStored;
  switch (stored) {
    case StoreResult::kFailed:
      // The reply goes with the outcome, once: a notice a passing error of the database kept out
      // runs again later and is replied to then.
      if (reply && !failure.retry()) QueueReply(*reply);
      if (kind.commitAfterFailure) database.CommitAfterError();
      log.AddLog(WithDatabaseError(Line(kind.failureLine, message), failure));
      log.AddLog(insert.LoggedText());
      if (failure.retry()) retrying_ = message.bytes();
      return failure;
    case StoreResult::kAlreadyStored:
      log.AddLog(std::string(table.table) + " notice already stored : " + message.messageCode() +
                 " " + message.read(kNoticeNumber));
      break;
    case StoreResult::kStored:
      if (!kind.storedLine.text.empty()) log.AddLog(Line(kind.storedLine, message));
      break;
  }

  // The bank's counters are of the day the notice is processed on.
  const std::string today = todayText();
  if (!cancellationBank && message.read(kNoticeDate) == today) {
    if (banks::TConfig* bank = banks_.FindBank(message.bankId())) {
      const int number = static_cast<int>(protocol::WholeNumberOr(message.read(kNoticeNumber), 0));
      QueueMissingNumbers(*bank, kind, number, today);
    }
  }
  if (!kind.receivedLine.text.empty()) log.AddLog(Line(kind.receivedLine, message));
  // A notice delivered again had its SMS the first time.
  if (kind.autoSms && stored == StoreResult::kStored) {
    const Outcome sms = MakeAutoSmsIfDue(message);
    if (sms.retry()) {
      retrying_ = message.bytes();
      return sms;
    }
  }
  // Last, so that a try stopped before it owes nothing twice.
  if (reply) QueueReply(*reply);
  return true;
}

void NoticeHandlers::QueueReply(const protocol::Message& reply) {
  services_.sendQueue.AppendOwed(reply);
  services_.sendQueue.ApplyArmingRule();
}

protocol::Message NoticeHandlers::NoticeReply(const protocol::Message& message,
                                              const NoticeKind& kind, bool cancellation) {
  Log& log = services_.log;
  protocol::Message reply = protocol::MakeReply(message);
  if (kind.cancellationRule) {
    log.AddLog("1. Data.Header.ErrCode = " + message.responseCode());
    if (cancellation) {
      reply.setResponseCode(settings_.gbVACCT_RESP_CODE);
      log.AddLog("1. gbVACCT_RESP_CODE = " + settings_.gbVACCT_RESP_CODE);
    } else {
      log.AddLog("2. gbVACCT_RESP_CODE = " + settings_.gbVACCT_RESP_CODE);
    }
  }
  return reply;
}

void NoticeHandlers::QueueMissingNumbers(banks::TConfig& bank, const NoticeKind& kind, int number,
                                         const std::string& today) {
  const NoticeTable& table = *kind.table;
  int& counter = bank.*table.counter;
  if (number <= counter) return;

  if (reRequestDay_ != today) {
    reRequestDay_ = today;
    reRequested_.clear();
  }
  DayCount& day = reRequested_[{bank.BankID, bank.FirmID, table.reRequestCode}];
  const int from = counter + 1;
  const int last = static_cast<int>(std::min<long long>(
      number - 1, static_cast<long long>(counter) + std::max(0, reRequestsPerDay_ - day.asked)));
  const std::string_view service =
      table.reRequestInBankService ? std::string_view(bank.Service) : protocol::kFirmBankingService;
  int covered = counter;  // the highest number asked for again
  for (int missing = from; missing <= last; ++missing) {
    const int seqNo = numbering::ReserveMessageNumber(services_.numbering, services_.log);
    if (seqNo == -1) break;
    services_.sendQueue.AppendOwed(banks::BuildNoticeReRequest(
        {service, services_.config.NorvaID, bank, table.reRequestCode, seqNo, clock().now(),
         banks::kReRequestOfMissingNo, today, missing}));
    covered = missing;
    ++day.asked;
  }
  services_.sendQueue.ApplyArmingRule();

  if (covered == number - 1) {
    counter = number;
    return;
  }
  if (covered == last) {
    // The day's bound: what is left is not asked for today, and the counter goes on.
    counter = number;
    if (day.boundLogged) return;
    day.boundLogged = true;
    services_.log.AddLog(
        std::string(kind.handler) + " re-requests " + CodeText(table.reRequestCode) + " of bank " +
        bank.BankID + " firm " + bank.FirmID + " reached RE_REQUEST_DAY_MAX " +
        std::to_string(reRequestsPerDay_) + " for today: numbers " + std::to_string(covered + 1) +
        " to " + std::to_string(number - 1) + " not asked for, nor any missing later today");
    return;
  }
  // The numbers not asked for stay above the counter, so the next notice asks for them.
  counter = covered;
  services_.log.AddLog(std::string(kind.handler) + " re-requests " + CodeText(table.reRequestCode) +
                       " of bank " + bank.BankID + " stopped after notice number " +
                       std::to_string(covered) + ", notice " + std::to_string(number) +
                       " received: the rest are asked for with the next notice");
}

Outcome NoticeHandlers::MakeAutoSmsIfDue(const protocol::Message& message) {
  if (settings_.gbSmsID.empty() || !settings_.gbSMS_AUTO_TA_ERR) return true;
  AutoSmsRequest request;
  request.senderId = message.recvId();
  request.account = message.read(kPayeeAccount);
  request.replyNumber = settings_.gbSMS_TA_WORKER;
  request.caseText = "계좌로의 타행이체가안됨"_cp949;
  request.key = message.bytes();
  switch (autoSms_.MakeAutoSms(request)) {
    case AutoSmsResult::kWait:
      return Outcome::Retry(autoSms_.waitReason());
    case AutoSmsResult::kPayeeNotFound:
      services_.log.AddLog("<타행이체> SMS 대상자 정보가 없음 - 계좌번호["_cp949 + request.account +
                           "]");
      break;
    case AutoSmsResult::kDone:
      break;
  }
  return true;
}

}  // namespace kovo::handlers
