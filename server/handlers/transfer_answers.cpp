// The three transfer answers differ only in their table, columns, log lines and SMS cases.

#include <array>
#include <span>

#include "platform/clock.h"
#include "platform/text.h"
#include "server/handlers/answer_update.h"
#include "server/handlers/transfer_answer_handlers.h"
#include "server/protocol/field_routines.h"
#include "server/protocol/insufficient_balance_codes.h"
#include "server/protocol/whole_number.h"

namespace kovo::handlers {

namespace {

// Fields read only for the SMS cases. Their names are empty because they never name a column.
constexpr protocol::MessageField kFirstAccount{"", 120, 15, protocol::FieldKind::kText};
constexpr protocol::MessageField kGubun{"", 149, 2, protocol::FieldKind::kText};
// Read as a number. An amount that is not digits becomes 0 through WholeNumberOr in CaseText.
constexpr protocol::MessageField kPrice{"", 151, 13, protocol::FieldKind::kNumber};
constexpr protocol::MessageField kTransBankId{"", 178, 2, protocol::FieldKind::kText};
constexpr protocol::MessageField kSecondAccount{"", 180, 15, protocol::FieldKind::kText};

// ErrCode is stored as received, padding kept, while every other column is trimmed.
constexpr std::array kGicheColumns{
    AnswerColumn{"ErrCode", 85, 4, Take::kAsReceived},
    AnswerColumn{"Sign", 164, 1, Take::kTrimmed},
    AnswerColumn{"Remain", 165, 13, Take::kTrimmed},
    AnswerColumn{"Fee", 195, 9, Take::kTrimmed},
    AnswerColumn{"TaProcNo", 236, 6, Take::kTrimmed},
    AnswerColumn{"TaErrFee", 242, 5, Take::kTrimmed},
    AnswerColumn{"TaErrPrice", 247, 8, Take::kTrimmed},
    AnswerColumn{"TaErrMoney", 255, 9, Take::kTrimmed},
};

// Both liquor tables share these columns. Instead of GICHE's TaProcNo to TaErrMoney, they take
// CmsCode (204, 16 bytes).
constexpr std::array kLiquorColumns{
    AnswerColumn{"ErrCode", 85, 4, Take::kAsReceived}, AnswerColumn{"Sign", 164, 1, Take::kTrimmed},
    AnswerColumn{"Remain", 165, 13, Take::kTrimmed},   AnswerColumn{"Fee", 195, 9, Take::kTrimmed},
    AnswerColumn{"CmsCode", 204, 16, Take::kTrimmed},
};

enum class SmsWhen { kSuccess, kInsufficientBalance };
// kFirstForBank20 takes the first account when the answer's bank id is "20", and the second
// account otherwise.
enum class SmsAccount { kFirst, kSecond, kFirstForBank20 };

// One automatic SMS case: when it applies, whom it looks up and what it says. Texts are UTF-8.
struct SmsCase {
  SmsWhen when;
  std::string_view gubun;  // "" for any
  // These are member pointers, so the switch and the reply number are read from the settings at
  // each message. A changed setting takes effect at the next answer.
  bool SharedSettings::*enabled;
  std::string SharedSettings::*replyNumber;
  SmsAccount account;
  // The SMS text is textBeforeAmount, then the formatted amount when withAmount is set, then
  // textAfterAmount, all converted to CP949.
  std::string_view textBeforeAmount;
  bool withAmount;
  std::string_view textAfterAmount;
  bool otherBankNote;  // adds a line when the receiving bank is another bank
  // When the payee is not found, this line is logged with the looked-up account and a closing "]".
  std::string_view notFoundLine;
};

}  // namespace

struct TransferAnswerKind {
  std::string_view handler;
  std::string_view table;
  std::span<const AnswerColumn> columns;
  // True only for the collection answer (CMSJICHE102).
  bool commitAfterUpdate;
  std::string_view errorLine;    // UTF-8
  std::string_view successLine;  // UTF-8
  // The cases are tried in order, and only the first one that applies makes an SMS.
  std::span<const SmsCase> smsCases;
};

namespace {

// The success cases with gubun "20" and "30" split success answers by the gubun at 149. The
// insufficient-balance case takes any gubun.
constexpr std::array<SmsCase, 3> kGicheSms{{
    {SmsWhen::kSuccess, "20", &SharedSettings::gbSMS_AUTO_SU_SUCCESS,
     &SharedSettings::gbSMS_SU_WORKER, SmsAccount::kFirstForBank20, "계좌에서", true,
     "원정상출금♥감사♥", false, "<수납이체 정상처리> SMS 대상자 정보가 없음 - 계좌번호["},
    {SmsWhen::kSuccess, "30", &SharedSettings::gbSMS_AUTO_JI_SUCCESS,
     &SharedSettings::gbSMS_JI_WORKER, SmsAccount::kSecond, "으로", true, "원송금", true,
     "<지급이체 정상처리> SMS 대상자 정보가 없음 - 계좌번호["},
    {SmsWhen::kInsufficientBalance, "", &SharedSettings::gbSMS_AUTO_SU_ERR,
     &SharedSettings::gbSMS_SU_WORKER, SmsAccount::kFirstForBank20, "계좌에서", false,
     " 잔액부족으로 출금실패함", false,
     "<수납이체 잔액부족 처리> SMS 대상자 정보가 없음 - 계좌번호["},
}};

constexpr std::array<SmsCase, 2> kCollectionSms{{
    {SmsWhen::kSuccess, "", &SharedSettings::gbSMS_AUTO_SU_SUCCESS,
     &SharedSettings::gbSMS_SU_WORKER, SmsAccount::kFirst, "계좌에서", true, "원정상출금♥감사♥",
     false, "<주류수납이체 정상처리> SMS 대상자 정보가 없음 - 계좌번호["},
    {SmsWhen::kInsufficientBalance, "", &SharedSettings::gbSMS_AUTO_SU_ERR,
     &SharedSettings::gbSMS_SU_WORKER, SmsAccount::kFirst, "계좌에서", false,
     " 잔액부족으로 출금실패함", false,
     "<주류수납이체 잔액부족처리> SMS 대상자 정보가 없음 - 계좌번호["},
}};

// A failed payment makes no SMS: no text is defined for it.
constexpr std::array<SmsCase, 1> kPaymentSms{{
    {SmsWhen::kSuccess, "", &SharedSettings::gbSMS_AUTO_JI_SUCCESS,
     &SharedSettings::gbSMS_JI_WORKER, SmsAccount::kSecond, "으로", true, "원송금함", false,
     "<주류지급이체 정상처리> SMS 대상자 정보가 없음 - 계좌번호["},
}};

constexpr TransferAnswerKind kGiche{"ProcRecvGIche",
                                    "GICHE",
                                    kGicheColumns,
                                    false,
                                    "ProcRecvGIche Update Sql Error : [",
                                    "일반 이체 수신 업데이트 성공 : [",
                                    kGicheSms};
constexpr TransferAnswerKind kCollection{"ProcRecvJIche_102",
                                         "CMSJICHE102",
                                         kLiquorColumns,
                                         true,
                                         "ProcRecvJIche_102 Update Sql Error : [",
                                         "주류 수납 이체 업데이트 성공 : [",
                                         kCollectionSms};
constexpr TransferAnswerKind kPayment{"ProcRecvJIche_103",
                                      "CMSJICHE103",
                                      kLiquorColumns,
                                      false,
                                      "ProcRecvJIche_103 Update sql Error : [",
                                      "주류 지급 이체 업데이트 성공 : [",
                                      kPaymentSms};

// A case applies only while its switch is on. A success case needs response "0000" and, when it
// names a gubun, the same gubun. The insufficient-balance case needs another response that the
// code table lists for the answer's bank. A bank id outside 1..99, or one that is not digits and
// so reads as 0, never matches.
bool CaseApplies(const SmsCase& smsCase, const protocol::Message& message,
                 const SharedSettings& settings) {
  if (!(settings.*smsCase.enabled)) return false;
  const std::string response = message.responseCode();
  if (smsCase.when == SmsWhen::kSuccess) {
    return response == "0000" && (smsCase.gubun.empty() || message.read(kGubun) == smsCase.gubun);
  }
  if (response == "0000") return false;
  const std::int64_t bank = protocol::WholeNumberOr(message.bankId(), 0);
  return bank >= 1 && bank <= 99 &&
         protocol::InsufficientBalanceCodes.matches(static_cast<int>(bank), response);
}

std::string CaseText(const SmsCase& smsCase, const protocol::Message& message) {
  std::string caseText = text::toCp949(smsCase.textBeforeAmount);
  if (smsCase.withAmount) {
    const std::int64_t amount = protocol::WholeNumberOr(message.read(kPrice), 0);
    // When FormatAmount gives no value, "0" is written in place of the amount.
    caseText += protocol::FormatAmount(std::to_string(amount)).value_or("0");
  }
  caseText += text::toCp949(smsCase.textAfterAmount);
  // The note is added when the answer's bank id differs from the receiving bank's id at 178.
  if (smsCase.otherBankNote && message.bankId() != message.read(kTransBankId)) {
    caseText += "\r\n" + "타행불능시재통지"_cp949;
  }
  return caseText;
}

std::string LookupAccount(SmsAccount account, const protocol::Message& message) {
  switch (account) {
    case SmsAccount::kFirst:
      return message.read(kFirstAccount);
    case SmsAccount::kSecond:
      return message.read(kSecondAccount);
    case SmsAccount::kFirstForBank20:
      return message.read(message.bankId() == "20" ? kFirstAccount : kSecondAccount);
  }
  // Not reached for the three enum values; it keeps every path returning a value.
  return {};
}

}  // namespace

Outcome TransferAnswerHandlers::ProcRecvGIche(const protocol::Message& message) {
  return HandleTransferAnswer(message, kGiche);
}

Outcome TransferAnswerHandlers::ProcRecvJIche_102(const protocol::Message& message) {
  return HandleTransferAnswer(message, kCollection);
}

Outcome TransferAnswerHandlers::ProcRecvJIche_103(const protocol::Message& message) {
  return HandleTransferAnswer(message, kPayment);
}

// The answer runs in this order: digit check, then the duplicate look-up unless the answer is
// resuming, then the UPDATE, the success line and the SMS. A retry at the UPDATE or at the SMS
// stores the message's bytes, so that the next delivery of the same bytes skips the look-up.
Outcome TransferAnswerHandlers::HandleTransferAnswer(const protocol::Message& message,
                                                     const TransferAnswerKind& kind) {
  if (!MessageNumberIsDigits(log_, message, kind.handler)) return false;

  // A delivery that stopped on a passing error before goes on: the UPDATE repeats harmlessly and
  // its SMS resumes. Any other finds out first whether the row holds this answer already (the
  // network delivering it again): then nothing is written and no second SMS is made.
  const bool retried = retrying_ == message.bytes();
  // Clearing at once means only the very next try of these same bytes counts as resumed. Any other
  // message handled in between drops the mark.
  retrying_.clear();
  // A look-up that fails leaves the answer to its UPDATE, which meets the same database.
  if (!retried) {
    try {
      if (!database_
               .OpenSelectSql(
                   AnswerStoredQuery(database_.Mydb1(), message, kind.table, kind.columns))
               .empty()) {
        // A non-empty result means the row already holds this answer. Returning true without an
        // UPDATE keeps a second SMS from being made.
        log_.AddLog(std::string(kind.handler) + " answer already stored : [" +
                    message.messageCode() + "]-[" + message.seqNo() + "]");
        return true;
      }
    } catch (const db::Error&) {
    }
  }

  const std::string sql =
      AnsweredRowUpdate(database_.Mydb1(), message, kind.table, kind.columns).Text();

  if (const Outcome updated = Execute(sql, kind.commitAfterUpdate); !updated) {
    log_.AddLog(WithDatabaseError(
        text::toCp949(kind.errorLine) + message.messageCode() + message.seqNo() + "][" + sql + "]",
        updated));
    // Only a retry outcome is remembered; a plain failure is not, so its next delivery looks the
    // row up again.
    return WaitOn(message, updated);
  }
  log_.AddLog(text::toCp949(kind.successLine) + message.messageCode() + "]-[" + message.seqNo() +
              "]");

  // The success line is logged before the SMS. When the SMS waits, the next try repeats the UPDATE
  // and logs this line again.
  return WaitOn(message, MakeAutoSmsIfDue(message, kind));
}

Outcome TransferAnswerHandlers::WaitOn(const protocol::Message& message, Outcome outcome) {
  if (outcome.retry()) retrying_ = message.bytes();
  return outcome;
}

Outcome TransferAnswerHandlers::MakeAutoSmsIfDue(const protocol::Message& message,
                                                 const TransferAnswerKind& kind) {
  // With no SMS id set, no case is tried and the answer is done.
  if (settings_.gbSmsID.empty()) return true;
  for (const SmsCase& smsCase : kind.smsCases) {
    if (!CaseApplies(smsCase, message, settings_)) continue;

    AutoSmsRequest request;
    request.senderId = message.recvId();
    request.account = LookupAccount(smsCase.account, message);
    request.replyNumber = settings_.*smsCase.replyNumber;
    request.caseText = CaseText(smsCase, message);
    request.key = message.bytes();
    switch (autoSms_.MakeAutoSms(request)) {
      case AutoSmsResult::kWait:
        // A wait becomes a retry that carries the SMS service's reason. The next try repeats the
        // UPDATE and asks for the SMS again.
        return Outcome::Retry(autoSms_.waitReason());
      case AutoSmsResult::kPayeeNotFound:
        // A missing payee is logged, and the answer still ends true.
        log_.AddLog(text::toCp949(smsCase.notFoundLine) + request.account + "]");
        break;
      case AutoSmsResult::kDone:
        break;
    }
    // Ends after the first case that applies, so each answer makes at most one SMS request.
    return true;
  }
  return true;
}

}  // namespace kovo::handlers
