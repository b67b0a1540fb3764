/*
 * Parses each request and answers business open and close by the reply rule alone. For the two
 * transfer codes it first updates a per-account balance in balances_, then writes the sign,
 * balance and fee into the reply. The map lives as long as the object, so later transfers on an
 * account see the effect of earlier ones.
 */
#include "tests/peers/network_answers.h"

#include <cstdlib>

#include "server/protocol/message.h"
#include "server/protocol/reply_rule.h"
#include "server/protocol/whole_number.h"

namespace kovo::peers {
namespace {

using protocol::FieldKind;
using protocol::MessageField;

// The general transfer's body, where request and answer share it.
constexpr MessageField kFirstAccount{"MoBankNo", 120, 15, FieldKind::kText};
constexpr MessageField kGubun{"Gubun", 149, 2, FieldKind::kText};
constexpr MessageField kPrice{"Price", 151, 13, FieldKind::kNumber};
constexpr MessageField kSign{"Sign", 164, 1, FieldKind::kText};
constexpr MessageField kRemain{"Remain", 165, 13, FieldKind::kNumber};
constexpr MessageField kTransBankId{"Trans_BankID", 178, 2, FieldKind::kText};
constexpr MessageField kFee{"Fee", 195, 9, FieldKind::kNumber};

constexpr int kBusinessOpen = 800100;
constexpr int kBusinessClose = 800300;
constexpr int kSameBankTransfer = 100100;
constexpr int kOtherBankTransfer = 101100;

}  // namespace

std::optional<std::string> NetworkAnswers::AnswerTo(std::string_view request) {
  const std::optional<protocol::Message> sent = protocol::Message::fromReceived(request);
  if (!sent) return std::nullopt;
  switch (sent->messageCodeNumber()) {
    case kBusinessOpen:
    case kBusinessClose:
      return protocol::MakeReply(*sent).bytes();
    case kSameBankTransfer:
    case kOtherBankTransfer:
      break;
    default:
      return std::nullopt;
  }

  // A price that does not parse as a whole number counts as 0.
  const std::int64_t price = protocol::WholeNumberOr(sent->read(kPrice), 0);
  const std::int64_t fee = sent->read(kTransBankId) == sent->bankId() ? 0 : kOtherBankFee;
  // The first transfer on an account starts it at kOpeningBalance; the reference then updates the
  // stored balance in place.
  std::int64_t& balance =
      balances_.try_emplace(sent->read(kFirstAccount), kOpeningBalance).first->second;
  // Example: from 100,000,000, a non-collection transfer of 2,000 to another bank leaves
  // 100,000,000 - 2,000 - 500 = 99,997,500.
  balance += (sent->read(kGubun) == "20" ? price : -price) - fee;

  protocol::Message answer = protocol::MakeReply(*sent);
  // The sign goes in its own field and Remain holds the magnitude, so a balance of -1,500 is
  // written as "-" and 1500.
  answer.writeText(kSign, balance < 0 ? "-" : "+");
  answer.writeNumber(kRemain, std::to_string(std::llabs(balance)));
  answer.writeNumber(kFee, std::to_string(fee));
  return answer.bytes();
}

}  // namespace kovo::peers
