#pragma once
// The four notice tables (DEPOSIT, V_DEPOSIT, DRAFT, TA_ICHE_ERR): the columns a notice row
// takes from its message, the re-request that asks for a missing notice and the bank record's
// counter of the kind. The notice handlers and the answers to re-requests store the same rows.

#include <QDateTime>
#include <span>
#include <string>
#include <string_view>

#include "server/banks/bank_record.h"
#include "server/banks/notice_rerequest.h"
#include "server/core/log.h"
#include "server/database/server_database.h"
#include "server/handlers/answer_update.h"
#include "server/handlers/insert_statement.h"
#include "server/protocol/message.h"

namespace kovo::handlers {

using banks::kNoticeDate;
using banks::kNoticeNumber;

// Where a column's value comes from.
enum class NoticeValue {
  kField,        // the message field, taken as the column says
  kBareNumber,   // the field as it stands, written without quotes (digits checked first)
  kReceiveDate,  // the day the notice was received (ReceivedMoment)
  kReceiveTime,  // the time it was received
};

struct NoticeColumn {
  AnswerColumn field;  // the column's name, and its field when the value is one
  NoticeValue value = NoticeValue::kField;
};

constexpr NoticeColumn TextColumn(std::string_view column, int offset, int width) {
  return {{column, offset, width, Take::kTrimmed}};
}
constexpr NoticeColumn SecretColumn(std::string_view column, int offset, int width) {
  return {{column, offset, width, Take::kSecret}};
}
constexpr NoticeColumn NameColumn(std::string_view column, int offset, int width, Take take,
                                  int fit = 0) {
  return {{column, offset, width, take, fit}};
}
constexpr NoticeColumn BareNumberColumn(std::string_view column, int offset, int width) {
  return {{column, offset, width, Take::kAsReceived}, NoticeValue::kBareNumber};
}
constexpr NoticeColumn ReceiveDateColumn(std::string_view column) {
  return {{column, 0, 0, Take::kAsReceived}, NoticeValue::kReceiveDate};
}
constexpr NoticeColumn ReceiveTimeColumn(std::string_view column) {
  return {{column, 0, 0, Take::kAsReceived}, NoticeValue::kReceiveTime};
}

struct NoticeTable {
  std::string_view table;
  std::span<const NoticeColumn> columns;  // in the order of the notice's INSERT
  int reRequestCode;                      // the request that asks for one notice again
  bool reRequestInBankService;            // the bank record's service, else "QX2"
  int banks::TConfig::*counter;           // today's highest notice number of the kind
};

extern const NoticeTable kDepositNotices;          // 0200300
extern const NoticeTable kVirtualDepositNotices;   // 0200900
extern const NoticeTable kDraftNotices;            // 0200400
extern const NoticeTable kTransferFailureNotices;  // 0400100

// The INSERT of the notice in `message`: the table's columns, where `replaced` names a column
// its entry stands instead, and without the columns `left` names. `moment` gives the receive
// date and time. The caller has checked the bare number to be digits.
InsertStatement NoticeInsert(const db::Connection& connection, const protocol::Message& message,
                             const NoticeTable& table, const QDateTime& moment,
                             std::span<const NoticeColumn> replaced = {},
                             std::span<const std::string_view> left = {});

// The message with its secret fields (resident numbers) starred, fit for the log.
std::string LoggedMessage(const protocol::Message& message, const NoticeTable& table);

// True when the message number (written bare) and the notice number (read as a number) are
// digits. Otherwise logs the refusal with the whole message and returns false: the message is
// not handled.
bool NoticeNumbersAreDigits(Log& log, const protocol::Message& message, const NoticeTable& table,
                            std::string_view handler);

enum class StoreResult {
  kStored,
  kAlreadyStored,  // the unique key holds this notice already: it counts as stored
  kFailed,         // any other database error
};

// Runs the notice's INSERT on Mydb1 (no "commit": the batch commits). After kFailed, `failure`
// holds the INSERT's outcome (Outcome::Failed with its error).
StoreResult StoreNotice(database::ServerDatabase& database, const std::string& sql,
                        Outcome& failure);

}  // namespace kovo::handlers
