#include "server/banks/prev_day_notices.h"

#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/text.h"
#include "server/banks/notice_number.h"
#include "server/protocol/field_table.h"
#include "server/protocol/message.h"
#include "server/protocol/whole_number.h"

namespace kovo::banks {
namespace {

using protocol::FieldKind;
using protocol::MessageField;
namespace header = protocol::header;

constexpr MessageField kPrevDayRequestLayout[] = {
    header::kReservedFront,
    header::kService,
    header::kSendFlag,
    header::kSendId,
    header::kRecvId,
    header::kReservedMiddle,
    header::kFirmId,
    header::kBankId,
    header::kMessageCode,
    header::kSeqNo,
    header::kSendDate,
    header::kSendTime,
    {"", 85, 4, FieldKind::kFixed},        // response code: blanks in a request
    {"", 89, 30, FieldKind::kFixed},       // common area
    {"", 119, 1, FieldKind::kFixed, "B"},  // kind: previous business day's notices
    {"BeforeDay", 120, 8, FieldKind::kText},
    {"NextNo", 128, 6, FieldKind::kNumber},
    {"", 134, 166, FieldKind::kFixed},
};
static_assert(protocol::IsContiguousLayout(kPrevDayRequestLayout, 0, protocol::Message::kSize));

struct NoticeKind {
  std::string_view code;
  // Completed with the day and the bank code.
  std::string_view maxNoSelect;
};

constexpr NoticeKind kNoticeKinds[] = {
    {"0200640", "SELECT MAX(ORG_SEQNO) as MaxNo FROM DEPOSIT WHERE DEPOSIT_SENDDATE = '"},
    {"0200970", "SELECT MAX(ORG_SEQNO) as MaxNo FROM V_DEPOSIT WHERE DEPOSIT_SENDDATE = '"},
    {"0200650", "SELECT MAX(ORG_SEQNO) as MaxNo FROM DRAFT WHERE DRAFT_SENDDATE = '"},
    {"0400640", "SELECT MAX(BANK_SEQNO) as MaxNo FROM TA_ICHE_ERR WHERE ERR_SENDDATE = '"},
};

// Virtual-account banks whose notices are never asked for again.
bool SkipsReRequests(const TConfig& bank) {
  if (bank.Service != protocol::kVirtualAccountService) return false;
  const auto code = protocol::ParseWholeNumber(bank.BankID);
  return code && (*code == 4 || *code == 11 || *code == 26);
}

void LogWrongLength(Log& log, const std::string& message) {
  log.AddLog("읽은 데이타 길이 : "_cp949 + std::to_string(message.size()) +
             "300바이트가 아니면 보낼수가 없습니다."_cp949 + "전문내용 :"_cp949 +
             message.substr(0, 120));
}

}  // namespace

void RequestPrevDayNotices(BankServices& services, const TConfig& Bank) {
  if (SkipsReRequests(Bank)) return;

  database::ServerDatabase& database = services.database;
  const db::Connection& connection = database.Mydb1();
  const std::string bankId = connection.escape(Bank.BankID);

  db::Result& beforeDayRow = database.OpenSelectSql(
      " SELECT MAX(RECEIVEDATE) as BeforeDay FROM STARTCMS WHERE  RECEIVEDATE < '" + todayText() +
      "'" + " AND    BANKID = '" + bankId + "'");
  const std::string beforeDay =
      beforeDayRow.next() ? beforeDayRow.value("BeforeDay") : std::string();
  if (beforeDay.empty()) return;

  for (const NoticeKind& kind : kNoticeKinds) {
    const int seqNo = numbering::ReserveMessageNumber(services.numbering, services.log);
    if (seqNo == -1) {
      services.log.AddLog("Previous-day notice re-requests of bank " + Bank.BankID + " firm " +
                          Bank.FirmID + " dropped from " + std::string(kind.code) +
                          ": no message number");
      break;
    }
    const QDateTime moment = clock().now();

    db::Result& maxNoRow =
        database.OpenSelectSql(std::string(kind.maxNoSelect) + connection.escape(beforeDay) + "'" +
                               "  AND BANKID = '" + bankId + "'");
    const std::string maxNo = maxNoRow.next() ? maxNoRow.value("MaxNo") : std::string();
    const std::string nextNo =
        maxNo.empty() ? std::string("1") : std::to_string(NoticeNumberFromText(maxNo) + 1);

    const std::string bytes = protocol::AssembleFields(kPrevDayRequestLayout,
                                                       [&](std::string_view column) -> std::string {
                                                         if (column == "Service")
                                                           return protocol::kFirmBankingService;
                                                         if (column == "SendFlag") return "1";
                                                         if (column == "SendID")
                                                           return services.config.NorvaID;
                                                         if (column == "RecvID") return Bank.RecvID;
                                                         if (column == "FirmID") return Bank.FirmID;
                                                         if (column == "BankID") return Bank.BankID;
                                                         if (column == "UP_GUBUNCODE")
                                                           return std::string(kind.code);
                                                         if (column == "SeqNo")
                                                           return std::to_string(seqNo);
                                                         if (column == "SendDate")
                                                           return dateText(moment);
                                                         if (column == "SendTime")
                                                           return timeText(moment);
                                                         if (column == "BeforeDay")
                                                           return beforeDay;
                                                         if (column == "NextNo") return nextNo;
                                                         return std::string();
                                                       });
    if (protocol::Message::fromBytes(bytes)) {
      services.sendQueue.Append(bytes);
    } else {
      LogWrongLength(services.log, bytes);
    }
  }
  services.sendQueue.ApplyArmingRule();
}

}  // namespace kovo::banks
