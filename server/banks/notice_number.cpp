/*
 * Turns notice numbers stored as text into ints, and fills a bank record's counters with today's
 * highest number per notice table, each from a one-row MAX select.
 */
#include "server/banks/notice_number.h"

#include <limits>

#include "platform/db.h"
#include "server/protocol/whole_number.h"

namespace kovo::banks {
namespace {

// The single value of a one-row select, as a notice number.
int SelectNoticeNumber(database::ServerDatabase& database, const std::string& sql) {
  db::Result& result = database.OpenSelectSql(sql);
  // When there is no row, empty text is passed on, so the counter becomes 0 instead of the read
  // failing.
  return NoticeNumberFromText(result.next() ? result.value(0) : std::string());
}

}  // namespace

int NoticeNumberFromText(std::string_view text) {
  if (text.empty()) return 0;
  const auto number = protocol::ParseWholeNumber(text);
  // The range check keeps the cast below from changing the value: a whole number beyond int's
  // range throws here instead of becoming a wrong counter.
  if (!number || *number < std::numeric_limits<int>::min() ||
      *number > std::numeric_limits<int>::max()) {
    throw db::Error("notice number is not a whole number: [" + std::string(text) + "]");
  }
  return static_cast<int>(*number);
}

void ReloadNoticeNumbers(database::ServerDatabase& database, TConfig& bank,
                         const std::string& day) {
  // Only the bank code is escaped; `day` goes into all four statements exactly as the caller gave
  // it.
  const std::string bankId = database.Mydb1().escape(bank.BankID);
  bank.VDepositMaxNo = SelectNoticeNumber(
      database, " SELECT Max(Org_SeqNo) AS Deposit_MaxNo FROM V_DEPOSIT  WHERE BankId = '" +
                    bankId + "'" + " AND Deposit_SendDate = '" + day + "'");
  bank.DepositMaxNo = SelectNoticeNumber(
      database, " SELECT Max(Org_SeqNo) AS Deposit_MaxNo FROM DEPOSIT  WHERE BankId = '" + bankId +
                    "'" + " AND Deposit_SendDate = '" + day + "'");
  bank.DraftMaxNo = SelectNoticeNumber(
      database, " SELECT Max(ORG_SeqNo) AS BG_MaxNo FROM DRAFT  WHERE BankId = '" + bankId + "'" +
                    " AND Draft_SendDate = '" + day + "'");
  bank.TaErrMaxNo = SelectNoticeNumber(
      database, " SELECT Max(BANK_SeqNo) AS Bank_MaxNo FROM TA_ICHE_ERR  WHERE BankId = '" +
                    bankId + "'" + " AND Err_SendDate = '" + day + "'");
}

}  // namespace kovo::banks
