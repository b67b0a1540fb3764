/*
 * Re-requests a bank's notices of its previous business day, the latest STARTCMS date before today
 * for that bank. For each of four notice tables, the number after that day's highest is looked up
 * first. Only then does each kind get a reserved message number and a queued message, and the
 * queue's arming rule runs once at the end.
 */
#include "server/banks/prev_day_notices.h"

#include <string>
#include <string_view>

#include "platform/clock.h"
#include "server/banks/notice_number.h"
#include "server/banks/notice_rerequest.h"
#include "server/protocol/message.h"
#include "server/protocol/whole_number.h"

namespace kovo::banks {
namespace {

// One notice table: the message code of its re-request and the start of its MAX select, which the
// walk completes with the quoted day and the bank condition.
struct NoticeKind {
  int code;
  // Completed with the day and the bank code.
  std::string_view maxNoSelect;
};

constexpr NoticeKind kNoticeKinds[] = {
    {200640, "SELECT MAX(ORG_SEQNO) as MaxNo FROM DEPOSIT WHERE DEPOSIT_SENDDATE = '"},
    {200970, "SELECT MAX(ORG_SEQNO) as MaxNo FROM V_DEPOSIT WHERE DEPOSIT_SENDDATE = '"},
    {200650, "SELECT MAX(ORG_SEQNO) as MaxNo FROM DRAFT WHERE DRAFT_SENDDATE = '"},
    {400640, "SELECT MAX(BANK_SEQNO) as MaxNo FROM TA_ICHE_ERR WHERE ERR_SENDDATE = '"},
};

// Virtual-account banks whose notices are never asked for again.
bool SkipsReRequests(const TConfig& bank) {
  if (bank.Service != protocol::kVirtualAccountService) return false;
  const auto code = protocol::ParseWholeNumber(bank.BankID);
  // The bank code is compared as a number, so "04" and "4" both match; a code that does not parse
  // never skips.
  return code && (*code == 4 || *code == 11 || *code == 26);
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
  // With no earlier STARTCMS row the day comes back empty, and nothing is asked for.
  if (beforeDay.empty()) return;

  // Every number is looked up before anything is queued: a look-up that fails leaves nothing
  // half done.
  int nextNumbers[std::size(kNoticeKinds)];
  for (std::size_t i = 0; i < std::size(kNoticeKinds); ++i) {
    db::Result& maxNoRow =
        database.OpenSelectSql(std::string(kNoticeKinds[i].maxNoSelect) +
                               connection.escape(beforeDay) + "'" + "  AND BANKID = '" + bankId + "'");
    // Example: a day whose highest deposit number is "000123" gives 124, and a day with none gives
    // 1.
    nextNumbers[i] =
        NoticeNumberFromText(maxNoRow.next() ? maxNoRow.value("MaxNo") : std::string()) + 1;
  }

  for (std::size_t i = 0; i < std::size(kNoticeKinds); ++i) {
    const NoticeKind& kind = kNoticeKinds[i];
    const int seqNo = numbering::ReserveMessageNumber(services.numbering, services.log);
    if (seqNo == -1) {
      services.log.AddLog("Previous-day notice re-requests of bank " + Bank.BankID + " firm " +
                          Bank.FirmID + " dropped from 0" + std::to_string(kind.code) +
                          ": no message number");
      // break ends the walk, so this kind and every later one go unqueued, while ApplyArmingRule
      // still runs for those already queued.
      break;
    }
    const QDateTime moment = clock().now();
    const int nextNo = nextNumbers[i];
    // A seventh digit would be cut off and ask for a number the day already has.
    if (nextNo > kMaxNoticeNumber) {
      services.log.AddLog("Previous-day notice re-request 0" + std::to_string(kind.code) +
                          " of bank " + Bank.BankID + " not sent: " + beforeDay +
                          " ends at notice number " + std::to_string(kMaxNoticeNumber));
      continue;
    }
    services.sendQueue.AppendOwed(
        BuildNoticeReRequest({protocol::kFirmBankingService, services.config.NorvaID, Bank,
                              kind.code, seqNo, moment, kReRequestOfPrevDay, beforeDay, nextNo}));
  }
  services.sendQueue.ApplyArmingRule();
}

}  // namespace kovo::banks
