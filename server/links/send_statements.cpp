/*
 * Holds the send link's row-update statements in fixed tables keyed by message code, and builds
 * their text. FindAckStatement searches the '2' table and FindWriteFailureStatement the '3' table,
 * each returning a pointer into static storage or nullptr. IsAckWithoutUpdate lists the codes
 * whose acknowledgement changes no row. A caller then calls Text on the found RowStatement with
 * the sequence number and escaped date, or table() to name the table the statement touches.
 */
#include "server/links/send_statements.h"

#include <algorithm>
#include <iterator>

namespace kovo::links {
namespace {

// The letter case of each statement is the system's own; the database ignores it.
constexpr RowStatement kAckStatements[] = {
    {100100, "UPDATE GICHE SET SR_Flag = '2' WHERE SeqNo = ", " and SendDate = '"},
    {101100, "UPDATE GICHE SET SR_Flag = '2' WHERE SeqNo = ", " and SendDate = '"},
    {102100, "UPDATE CMSJICHE102 SET SR_Flag = '2' WHERE SeqNo = ", " and SendDate = '"},
    {103100, "UPDATE CMSJICHE103 SET SR_Flag = '2' WHERE SeqNo = ", " and SendDate = '"},
    {300400, "UPDATE VAS_TRSUM SET SR_FLAG = '2' WHERE SEQNO = ", " AND SENDDATE = '"},
    {600100, "UPDATE ICHERESULT SET SR_Flag = '2' WHERE SeqNo = ", " and SendDate = '"},
    {601100, "UPDATE ICHERESULT_102 SET SR_Flag = '2' WHERE SeqNo = ", " and SendDate = '"},
    {602100, "UPDATE ICHERESULT_103 SET SR_Flag = '2' WHERE SeqNo = ", " and SendDate = '"},
    {600300, "UPDATE AMT_SEARCH SET SR_Flag = '2' WHERE SeqNo = ", " and SendDate = '"},
    {600600, "UPDATE TA_NAME_SEARCH SET SR_Flag = '2' WHERE SeqNo = ", " and SendDate = '"},
    {700100, "UPDATE TRSUM SET SR_Flag = '2' WHERE SeqNo = ", " and SendDate = '"},
    {400640, "UPDATE TA_ICHE_ORDER SET SR_Flag = '2' WHERE SeqNo = ", " and SendDate = '"},
    {200640, "UPDATE DEPOSIT_ORDER SET SR_Flag = '2' WHERE SeqNo = ", " and SendDate = '"},
    {200970, "UPDATE V_DEPOSIT_ORDER SET SR_FLAG = '2' WHERE SEQNO = ", " AND SENDDATE = '"},
    {200650, "UPDATE DRAFT_ORDER SET SR_Flag = '2' WHERE SeqNo = ", " and SendDate = '"},
    {900900, "UPDATE SMS_Trans Set SR_Flag = '2' WHERE SeqNo = ", " and SendDate = '"},
    {9000990, "UPDATE TCOUNT_SEARCH SET SR_Flag = '2' WHERE SeqNo = ", " AND SendDate = '"},
};

// SMS requests (0900900) and notice-count enquiries (9000990) have no failure update: their
// rows keep '1'.
constexpr RowStatement kWriteFailureStatements[] = {
    {100100, "UPDATE GICHE SET SR_Flag = '3' WHERE SeqNo = ", " and SendDate = '"},
    {101100, "UPDATE GICHE SET SR_Flag = '3' WHERE SeqNo = ", " and SendDate = '"},
    {102100, "UPDATE CMSJICHE102 SET SR_Flag = '3' WHERE SeqNo = ", " and SendDate = '"},
    {103100, "UPDATE CMSJICHE103 SET SR_Flag = '3' WHERE SeqNo = ", " and SendDate = '"},
    {300400, "update VAS_trsum set sr_flag = '3' where seqno = ", " and SendDate = '"},
    {600100, "UPDATE ICHERESULT SET SR_Flag = '3' WHERE SeqNo = ", " and SendDate = '"},
    {601100, "UPDATE ICHERESULT_102 SET SR_Flag = '3' WHERE SeqNo = ", " and SendDate = '"},
    {602100, "UPDATE ICHERESULT_103 SET SR_Flag = '3' WHERE SeqNo = ", " and SendDate = '"},
    {600300, "UPDATE AMT_SEARCH SET SR_Flag = '3' WHERE SeqNo = ", " and SendDate = '"},
    {600600, "UPDATE TA_NAME_SEARCH SET SR_Flag = '3' WHERE SeqNo = ", " and SendDate = '"},
    {700100, "UPDATE TRSUM SET SR_Flag = '3' WHERE SeqNo = ", " and SendDate = '"},
    {400640, "UPDATE TA_ICHE_ORDER SET SR_Flag = '3' WHERE SeqNo = ", " and SendDate = '"},
    {200640, "UPDATE DEPOSIT_ORDER SET SR_Flag = '3' WHERE SeqNo = ", " and SendDate = '"},
    {200970, "UPDATE V_DEPOSIT_ORDER SET SR_FLAG = '3' WHERE SEQNO = ", " AND SENDDATE = '"},
    {200650, "UPDATE DRAFT_ORDER SET SR_Flag = '3' WHERE SeqNo = ", " and SendDate = '"},
};

// Codes whose acknowledgement is accepted with no statement; none of them appears in
// kAckStatements, and the search is a plain linear std::find.
constexpr int kAckWithoutUpdate[] = {
    210300, 210400, 210900, 310300, 310400, 410100, 600900, 610900,
    800100, 800300, 800800, 801100, 810100, 810300, 810800, 9909100,
};

// Linear search that returns the first row with `code`, or nullptr; the pointer is into a static
// constexpr array, so it stays valid for the whole run. The table codes are distinct, so the first
// match is the only one.
template <std::size_t N>
const RowStatement* Find(const RowStatement (&table)[N], int code) {
  const auto found = std::find_if(std::begin(table), std::end(table),
                                  [code](const RowStatement& row) { return row.code == code; });
  return found == std::end(table) ? nullptr : found;
}

}  // namespace

// Joins the parts in a fixed order: prefix, bare sequence number, connector (whose last quote
// opens the date), date, and a closing quote. For example, seqNo "15" with GICHE's ack row gives
// "UPDATE GICHE SET SR_Flag = '2' WHERE SeqNo = 15 and SendDate = '<date>'".
std::string RowStatement::Text(std::string_view seqNo, std::string_view escapedDate) const {
  std::string text(prefix);
  text.append(seqNo).append(connector).append(escapedDate).append("'");
  return text;
}

// Skips the first seven characters whatever their case, so lowercase "update VAS_trsum ..." works
// too. Example: in "UPDATE GICHE SET ..." the next space after index 7 is at 12, so substr(7, 5)
// yields "GICHE".
std::string_view RowStatement::table() const {
  constexpr std::size_t kAfterUpdate = 7;  // "UPDATE "
  return prefix.substr(kAfterUpdate, prefix.find(' ', kAfterUpdate) - kAfterUpdate);
}

// nullptr when the code has no acknowledgement update.
const RowStatement* FindAckStatement(int code) { return Find(kAckStatements, code); }

// nullptr for codes, such as the SMS and count enquiries, whose rows get no failure mark.
const RowStatement* FindWriteFailureStatement(int code) {
  return Find(kWriteFailureStatements, code);
}

bool IsAckWithoutUpdate(int code) {
  return std::find(std::begin(kAckWithoutUpdate), std::end(kAckWithoutUpdate), code) !=
         std::end(kAckWithoutUpdate);
}

}  // namespace kovo::links
