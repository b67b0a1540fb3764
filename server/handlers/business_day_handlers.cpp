// The business-day handlers differ only in the open state they set, when they set it, whether
// they answer, and their log lines.

#include "server/handlers/business_day_handlers.h"

#include "platform/text.h"
#include "server/banks/update_bank_open_stat.h"
#include "server/protocol/reply_rule.h"

namespace kovo::handlers {
namespace {

enum class WhenResponse {
  kAny,
  kNormal,         // "0000"
  kNormalOrBlank,  // "0000" or four blanks
};

// Where the received message's line is logged: text + ... (texts are UTF-8).
enum class ReceivedLine {
  kNone,
  kBankCodeNumber,  // text + bank code + ") : [" + message code + "]-[" + message number + "]"
  kResponseCode,    // text + response code + "]"
};

// The reply's line: its header as the first 120 bytes.
enum class ReplyLine {
  kBare,           // the header alone
  kBracketed,      // text + header + "]"
  kBankBracketed,  // text + bank code + ") : [" + header + "]"
};

}  // namespace

struct BusinessDayKind {
  WhenResponse when;
  char newStat;  // '\0': the open state is not touched
  char flag;
  bool echoReply;
  ReceivedLine receivedLine;
  std::string_view receivedText;
  ReplyLine replyLine;
  std::string_view replyText;
};

namespace {

using enum ReceivedLine;
using enum WhenResponse;
using enum ReplyLine;

// clang-format off
//                                 applies when    state flag  reply  received line                                       reply line
constexpr BusinessDayKind k800100{kAny,           'Y',  '1',  true,  kNone,           "",                                kBracketed,     "가상계좌 개시 응답전문 : ["};
constexpr BusinessDayKind k800300{kAny,           'N',  '0',  true,  kNone,           "",                                kBracketed,     "가상계좌 종료 응답전문 : ["};
constexpr BusinessDayKind k800800{kAny,           '\0', '\0', true,  kNone,           "",                                kBare,          ""};
constexpr BusinessDayKind k600900{kAny,           'E',  '0',  true,  kBankCodeNumber, "가상계좌 장애통보 전문 수신(",     kBankBracketed, "가상계좌 장애통보 응답 전문 송신("};
constexpr BusinessDayKind k610900{kAny,           'E',  '0',  false, kBankCodeNumber, "가상계좌 장애통보 응답전문 수신(", kBare,          ""};
constexpr BusinessDayKind k810100{kNormalOrBlank, 'Y',  '0',  false, kNone,           "",                                kBare,          ""};
constexpr BusinessDayKind k811100{kNormal,        'Y',  '0',  false, kResponseCode,   "국민 가상재개시 응답전문 수신:[",  kBare,          ""};
constexpr BusinessDayKind k810300{kAny,           'N',  '0',  false, kNone,           "",                                kBare,          ""};
// clang-format on

bool ResponseAllows(WhenResponse when, const std::string& response) {
  switch (when) {
    case kAny:
      return true;
    case kNormal:
      return response == "0000";
    case kNormalOrBlank:
      return response == "0000" || response == "    ";
  }
  return false;
}

std::string ReceivedText(const BusinessDayKind& kind, const protocol::Message& message) {
  const std::string text = text::toCp949(kind.receivedText);
  switch (kind.receivedLine) {
    case kNone:
      return {};
    case kBankCodeNumber:
      return text + message.bankId() + ") : [" + message.messageCode() + "]-[" + message.seqNo() +
             "]";
    case kResponseCode:
      return text + message.responseCode() + "]";
  }
  return {};
}

std::string ReplyText(const BusinessDayKind& kind, const protocol::Message& reply) {
  const std::string header(reply.headerBytes());
  switch (kind.replyLine) {
    case kBare:
      return header;
    case kBracketed:
      return text::toCp949(kind.replyText) + header + "]";
    case kBankBracketed:
      return text::toCp949(kind.replyText) + reply.bankId() + ") : [" + header + "]";
  }
  return header;
}

}  // namespace

BusinessDayHandlers::BusinessDayHandlers(banks::BankServices& services, banks::BankList& banks,
                                         const SharedSettings& settings,
                                         std::function<void()> showBankStat)
    : services_(services),
      banks_(banks),
      settings_(settings),
      showBankStat_(std::move(showBankStat)) {}

Outcome BusinessDayHandlers::ProcRecv800100(const protocol::Message& m) {
  return HandleBusinessDay(m, k800100);
}
Outcome BusinessDayHandlers::ProcRecv800300(const protocol::Message& m) {
  return HandleBusinessDay(m, k800300);
}
Outcome BusinessDayHandlers::ProcRecv800800(const protocol::Message& m) {
  return HandleBusinessDay(m, k800800);
}
Outcome BusinessDayHandlers::ProcRecv600900(const protocol::Message& m) {
  return HandleBusinessDay(m, k600900);
}
Outcome BusinessDayHandlers::ProcRecv610900(const protocol::Message& m) {
  return HandleBusinessDay(m, k610900);
}
Outcome BusinessDayHandlers::ProcRecv810100(const protocol::Message& m) {
  return HandleBusinessDay(m, k810100);
}
Outcome BusinessDayHandlers::ProcRecv811100(const protocol::Message& m) {
  return HandleBusinessDay(m, k811100);
}
Outcome BusinessDayHandlers::ProcRecv810300(const protocol::Message& m) {
  return HandleBusinessDay(m, k810300);
}

// The open state changes before the reply is queued, so an open's previous-day re-requests
// are queued before its reply (the reply still leaves first: replies lead the owed lane). The
// failure notice sets its state from its reply, which carries the same bank and firm.
Outcome BusinessDayHandlers::HandleBusinessDay(const protocol::Message& message,
                                               const BusinessDayKind& kind) {
  if (kind.receivedLine != kNone) services_.log.AddLog(ReceivedText(kind, message));
  if (!ResponseAllows(kind.when, message.responseCode())) return false;
  if (kind.newStat != '\0') {
    banks::UpdateBankOpenStat(services_, banks_, message, kind.newStat, kind.flag);
    if (showBankStat_) showBankStat_();
  }
  if (kind.echoReply) {
    const protocol::Message reply = protocol::MakeReply(message);
    services_.sendQueue.AppendOwed(reply);
    services_.log.AddLog(ReplyText(kind, reply));
    services_.sendQueue.ApplyArmingRule();
  }
  return true;
}

}  // namespace kovo::handlers
