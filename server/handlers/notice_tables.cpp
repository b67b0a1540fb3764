/*
 * Describes the four notice tables as compile-time column lists, each the seven shared header
 * columns followed by its kind's own, and turns a received message into rows of them. A handler
 * calls NoticeNumbersAreDigits first, then NoticeInsert to build the statement column by column in
 * table order, then StoreNotice to run it; LoggedMessage serves the refusal log. The column arrays
 * have static storage, so the spans the NoticeTable objects hold stay valid for the whole run.
 */
#include "server/handlers/notice_tables.h"

#include <algorithm>
#include <array>

#include "platform/clock.h"

namespace kovo::handlers {
namespace {

// MariaDB's error number for a row the unique key refuses.
constexpr unsigned int kDuplicateEntry = 1062;

// Every notice row begins with the same header columns.
constexpr std::array kHeaderColumns{
    TextColumn("Service", 12, 3),  BareNumberColumn("SeqNo", 65, 6), TextColumn("SendID", 16, 10),
    TextColumn("RecvID", 26, 10),  TextColumn("FirmID", 48, 8),      TextColumn("BankID", 56, 2),
    TextColumn("SendFlag", 15, 1),
};

// The header columns, then `rest`.
template <std::size_t N>
constexpr std::array<NoticeColumn, kHeaderColumns.size() + N> WithHeader(
    const std::array<NoticeColumn, N>& rest) {
  std::array<NoticeColumn, kHeaderColumns.size() + N> columns{};
  // The header columns fill indices 0 to 6 and `rest` begins at index 7, so every table's INSERT
  // lists the same header columns first.
  std::copy(kHeaderColumns.begin(), kHeaderColumns.end(), columns.begin());
  std::copy(rest.begin(), rest.end(), columns.begin() + kHeaderColumns.size());
  return columns;
}

// Offsets and widths are byte positions in the received message; common_dummy reads bytes 89 to
// 119, inside the header area, yet is listed last.
constexpr auto kDepositColumns = WithHeader(std::array{
    TextColumn("DEPOSIT_SendDate", 120, 8),
    TextColumn("ORG_SEQNO", 128, 6),
    TextColumn("MOBANKNO", 134, 15),
    TextColumn("Gubun", 149, 2),
    TextColumn("InBankID", 151, 2),
    TextColumn("Price", 153, 13),
    TextColumn("Sign", 166, 1),
    TextColumn("Remain", 167, 13),
    TextColumn("BrCode", 180, 6),
    NameColumn("Name", 186, 16, Take::kNameFitted, 14),
    TextColumn("NoteNo", 202, 10),
    TextColumn("Param1", 212, 13),
    TextColumn("Param2", 225, 13),
    TextColumn("Param3", 238, 13),
    TextColumn("InCode", 251, 16),
    TextColumn("InTime", 267, 6),
    TextColumn("InDate", 273, 8),
    ReceiveDateColumn("ReceiveDate"),
    ReceiveTimeColumn("ReceiveTime"),
    TextColumn("Dummy", 281, 19),
    TextColumn("common_dummy", 89, 31),
});

// JUMINNO is the only secret column of the four tables, so it is the one field LoggedMessage stars
// and NoticeInsert passes to SetSecret.
constexpr auto kVirtualDepositColumns = WithHeader(std::array{
    TextColumn("ERRCODE", 85, 4),
    TextColumn("DEPOSIT_SENDDATE", 120, 8),
    TextColumn("ORG_SEQNO", 128, 6),
    TextColumn("MOBANKNO", 134, 11),
    TextColumn("GUBUN", 145, 2),
    TextColumn("INBANKID", 147, 2),
    TextColumn("PRICE", 149, 13),
    TextColumn("SIGN", 162, 1),
    TextColumn("REMAIN", 163, 13),
    TextColumn("BRCODE", 176, 6),
    NameColumn("NAME", 182, 16, Take::kNameFitted, 14),
    TextColumn("JAGI", 198, 13),
    TextColumn("GAGAE", 211, 13),
    TextColumn("V_BANKNO", 224, 13),
    SecretColumn("JUMINNO", 237, 13),
    TextColumn("INTIME", 250, 6),
    TextColumn("ORG_DATE", 256, 8),
    TextColumn("ORG_NO", 264, 6),
    TextColumn("DUMMY", 270, 30),
    ReceiveTimeColumn("RECEIVETIME"),
    ReceiveDateColumn("RECEIVEDATE"),
    TextColumn("COMMON_DUMMY", 89, 31),
    TextColumn("up_gubuncode", 58, 7),
});

constexpr auto kDraftColumns = WithHeader(std::array{
    TextColumn("ErrCode", 85, 4),
    TextColumn("DRAFT_SENDDATE", 120, 8),
    TextColumn("ORG_SEQNO", 128, 6),
    TextColumn("GUBUN", 134, 2),
    TextColumn("BANKNO", 136, 15),
    TextColumn("IBGUMCODE", 151, 16),
    TextColumn("DRAFTNO", 167, 10),
    TextColumn("DRAFTKIND", 177, 1),
    TextColumn("DRAFTMONEY", 178, 13),
    NameColumn("PUB_NAME", 191, 16, Take::kNameTrimmedFitted, 14),
    NameColumn("DEP_NAME", 207, 16, Take::kNameTrimmedFitted, 14),
    TextColumn("SUTAK_DATE", 223, 8),
    TextColumn("MANKI_DATE", 231, 8),
    NameColumn("PAY_BANKNAME", 239, 8, Take::kName),
    NameColumn("PAY_DEPARTNAME", 247, 12, Take::kNameFittedRight, 12),
    TextColumn("DANGTA_GUBUN", 259, 1),
    TextColumn("GYULJE_BANKNO", 260, 15),
    TextColumn("TRANS_DEPART", 275, 6),
    TextColumn("SELECTAREA1", 281, 8),
    TextColumn("SELECTAREA2", 289, 4),
    ReceiveDateColumn("RECEIVEDATE"),
    ReceiveTimeColumn("RECEIVETIME"),
    TextColumn("DUMMY", 293, 7),
});

// BankNo, bytes 157 to 171, is the same field the transfer-failure handler reads as the payee
// account for its SMS.
constexpr auto kTransferFailureColumns = WithHeader(std::array{
    TextColumn("ERR_SendDate", 120, 8),
    TextColumn("BANK_SEQNO", 128, 6),
    TextColumn("ORG_SEQNO", 134, 6),
    TextColumn("MoBankNo", 140, 15),
    TextColumn("TRANS_BankID", 155, 2),
    TextColumn("BankNo", 157, 15),
    TextColumn("Gubun", 172, 2),
    TextColumn("Price", 174, 13),
    TextColumn("ProcTime", 187, 6),
    TextColumn("Fee", 193, 9),
    TextColumn("CmsCode", 202, 16),
    NameColumn("Name", 218, 16, Take::kName),
    TextColumn("SubSeq", 234, 6),
    TextColumn("ProcResult", 240, 4),
    TextColumn("TaProcNo", 244, 6),
    ReceiveDateColumn("ReceiveDate"),
    ReceiveTimeColumn("ReceiveTime"),
    TextColumn("Dummy", 250, 50),
});

// Seven header columns plus each kind's own: 7 + 21 = 28, 7 + 23 = 30, 7 + 23 = 30, 7 + 18 = 25,
// so an entry lost or added in an edit stops the build.
static_assert(kDepositColumns.size() == 28);
static_assert(kVirtualDepositColumns.size() == 30);
static_assert(kDraftColumns.size() == 30);
static_assert(kTransferFailureColumns.size() == 25);

// Exact-name linear search returning the first match, or null when none matches, as with the empty
// default `replaced`.
const NoticeColumn* FindColumn(std::span<const NoticeColumn> columns, std::string_view name) {
  const auto found = std::find_if(columns.begin(), columns.end(), [&](const NoticeColumn& column) {
    return column.field.column == name;
  });
  return found == columns.end() ? nullptr : &*found;
}

}  // namespace

// Arguments: table name, columns, re-request code, whether the re-request goes in the bank
// record's service, and the counter member; only the two deposit tables use the bank's service.
const NoticeTable kDepositNotices{"DEPOSIT", kDepositColumns, 200640, true,
                                  &banks::TConfig::DepositMaxNo};
const NoticeTable kVirtualDepositNotices{"V_DEPOSIT", kVirtualDepositColumns, 200970, true,
                                         &banks::TConfig::VDepositMaxNo};
const NoticeTable kDraftNotices{"DRAFT", kDraftColumns, 200650, false, &banks::TConfig::DraftMaxNo};
const NoticeTable kTransferFailureNotices{"TA_ICHE_ERR", kTransferFailureColumns, 400640, false,
                                          &banks::TConfig::TaErrMaxNo};

InsertStatement NoticeInsert(const db::Connection& connection, const protocol::Message& message,
                             const NoticeTable& table, const QDateTime& moment,
                             std::span<const NoticeColumn> replaced,
                             std::span<const std::string_view> left) {
  InsertStatement insert(connection, table.table);
  // Table order is kept even for a replaced column, whose entry takes the listed one's place;
  // `left` is checked first, so a column named in both is left out.
  for (const NoticeColumn& listed : table.columns) {
    if (std::find(left.begin(), left.end(), listed.field.column) != left.end()) continue;
    const NoticeColumn* replacement = FindColumn(replaced, listed.field.column);
    const NoticeColumn& column = replacement != nullptr ? *replacement : listed;
    const std::string_view name = column.field.column;
    switch (column.value) {
      case NoticeValue::kField:
        if (column.field.take == Take::kSecret) {
          insert.SetSecret(name, ColumnValue(message, column.field));
        } else {
          insert.Set(name, ColumnValue(message, column.field));
        }
        break;
      // Written unquoted, so it relies on the caller's digit check; SeqNo in the header is the
      // only such column.
      case NoticeValue::kBareNumber:
        insert.SetBare(name, ColumnValue(message, column.field));
        break;
      // Date and time come from `moment`, not the message, so these columns' zero offset and width
      // are never read.
      case NoticeValue::kReceiveDate:
        insert.Set(name, dateText(moment));
        break;
      case NoticeValue::kReceiveTime:
        insert.Set(name, timeText(moment));
        break;
    }
  }
  return insert;
}

std::string LoggedMessage(const protocol::Message& message, const NoticeTable& table) {
  std::string bytes = message.bytes();
  // The copy keeps its length: each secret field is overwritten in place by as many stars, so
  // JUMINNO's 13 bytes from offset 237 become 13 '*'.
  for (const NoticeColumn& column : table.columns) {
    if (column.field.take != Take::kSecret) continue;
    bytes.replace(static_cast<std::size_t>(column.field.offset),
                  static_cast<std::size_t>(column.field.width),
                  static_cast<std::size_t>(column.field.width), '*');
  }
  return bytes;
}

bool NoticeNumbersAreDigits(Log& log, const protocol::Message& message, const NoticeTable& table,
                            std::string_view handler) {
  // Both numbers must pass before anything is stored; a refusal logs the whole message with its
  // secret fields starred.
  if (db::isDigits(message.seqNo()) && db::isDigits(message.read(kNoticeNumber))) return true;
  log.AddLog(std::string(handler) + " refused, message number or notice number is not digits : " +
             LoggedMessage(message, table));
  return false;
}

StoreResult StoreNotice(database::ServerDatabase& database, const std::string& sql,
                        Outcome& failure) {
  // Only db::Error is caught: a duplicate key leaves `failure` untouched and counts as stored, any
  // other error fills `failure` and gives kFailed.
  try {
    database.ExecUpdateSql(sql);
    return StoreResult::kStored;
  } catch (const db::Error& error) {
    if (error.number() == kDuplicateEntry) return StoreResult::kAlreadyStored;
    failure = Outcome::Failed(error);
    return StoreResult::kFailed;
  }
}

}  // namespace kovo::handlers
