// The virtual-account service's requests: the day's totals (0300400) and the payee enquiry
// (0300300).

#include <array>
#include <string>

#include "platform/clock.h"
#include "platform/text.h"
#include "server/banks/virtual_account_totals.h"
#include "server/handlers/business_day_handlers.h"
#include "server/numbering/message_numbering.h"
#include "server/protocol/field_routines.h"
#include "server/protocol/reply_rule.h"

namespace kovo::handlers {
namespace {

constexpr protocol::MessageField kTotalsDate{"", 120, 8, protocol::FieldKind::kText};
constexpr protocol::MessageField kPayeeName{"", 144, 20, protocol::FieldKind::kText};

// One count or amount of the totals answer, zero-filled to its field.
struct TotalsField {
  std::string_view name;
  int offset;
  int width;
};
constexpr TotalsField kDepositCount{"deposit count", 136, 7};
constexpr TotalsField kDepositAmount{"deposit amount", 143, 13};
constexpr TotalsField kCancelCount{"cancellation count", 156, 7};
constexpr TotalsField kCancelAmount{"cancellation amount", 163, 13};
// Withdrawals, their cancellations and fees: the service has none.
constexpr std::array<TotalsField, 6> kZeroFields{
    {{"", 176, 7}, {"", 183, 13}, {"", 196, 7}, {"", 203, 13}, {"", 216, 7}, {"", 223, 13}}};
constexpr int kSpareOffset = 236;
constexpr int kSpareWidth = 64;

}  // namespace

Outcome BusinessDayHandlers::ProcRecv300400(const protocol::Message& message) {
  Log& log = services_.log;
  database::ServerDatabase& database = services_.database;
  const std::string sql = banks::VirtualAccountTotalsStatement(database.Mydb1(), message.firmId(),
                                                               message.read(kTotalsDate));

  const int seqNo = numbering::ReserveMessageNumber(services_.numbering, log);
  if (seqNo == -1) {
    log.AddLog("Virtual-account totals not answered, no message number : [" +
               message.messageCode() + "]-[" + message.seqNo() + "]");
    return false;
  }

  const banks::VirtualAccountTotals totals =
      banks::ReadVirtualAccountTotals(database.OpenSelectSql2(sql));

  protocol::Message reply = protocol::MakeReply(message);
  reply.setSeqNo(std::to_string(seqNo));
  reply.setSendTime(nowTimeText());
  const std::pair<TotalsField, const std::string*> values[] = {
      {kDepositCount, &totals.depositCount},
      {kDepositAmount, &totals.depositSum},
      {kCancelCount, &totals.cancelCount},
      {kCancelAmount, &totals.cancelSum}};
  for (const auto& [field, value] : values) {
    // A sum of prices that are all NULL is NULL.
    const std::string number = value->empty() ? "0" : *value;
    // A sum cut to its field would be a wrong total: no answer is better.
    if (!db::isDigits(number) || number.size() > static_cast<std::size_t>(field.width)) {
      log.AddLog("Virtual-account totals not answered, " + std::string(field.name) +
                 " does not fit its field : [" + number + "]");
      return false;
    }
    reply.writeNumber(field.offset, field.width, number);
  }
  for (const TotalsField& field : kZeroFields) reply.writeNumber(field.offset, field.width, "0");
  reply.writeText(kSpareOffset, kSpareWidth, "");

  services_.sendQueue.AppendOwed(reply);
  log.AddLog("가상계좌 거래집계 전문 수신 : ["_cp949 + message.messageCode() + "]-[" +
             message.seqNo() + "]");
  return true;
}

Outcome BusinessDayHandlers::ProcRecv300300(const protocol::Message& message) {
  Log& log = services_.log;
  log.AddLog("수취인조회 전문수신 : "_cp949 + message.messageCode() + message.seqNo());
  if (settings_.gbVACCT_RESP_RECVER.empty()) {
    log.AddLog("수취인조회 응답 미설정 : 응답전문 송신하지않음"_cp949);
    return false;
  }
  protocol::Message reply = protocol::MakeReply(message);
  // Stray bytes of the stored name blanked and the name cut between characters, so the field
  // never holds half a character.
  const std::string name = text::blankBrokenCharacters(settings_.gbVACCT_RESP_RECVER);
  reply.writeText(kPayeeName, text::cp949Head(name, kPayeeName.width));
  services_.sendQueue.AppendOwed(reply);
  services_.sendQueue.ApplyArmingRule();
  return true;
}

}  // namespace kovo::handlers
