/*
 * Edits the single row of the config table in a form that has no grid. Reload reads every row and
 * keeps row 0 (or an all-empty row when the table is empty) as both the shown values and the edit
 * buffer. FormCreate fills the two time pickers from TRANSTIME and RECVTIME. Edit copies the
 * stored row into the buffer and fills two presets. Save writes the times and today's date into
 * the buffer, then INSERTs into an empty table or updates the one row matching the stored row. It
 * commits, reloads, and leaves edit mode whether or not the write succeeded.
 */
#include "admin/network/network_config_form.h"

#include <array>

#include "admin/forms/save_failure.h"
#include "admin/records/one_row_writes.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/text.h"

namespace kovo::admin {
namespace {

constexpr std::array<NetworkEntry, 8> kEntries = {{
    {"SERVERIP", "dbe_ServerIp", "하로빈서버주소"},
    {"TRANSPORT", "dbe_TransPort", "송 신 포 트"},
    {"RECVPORT", "dbe_recvPort", "수 신 포 트"},
    {"NORVAID", "dbe_norvaId", "하로빈 아이디", true},
    {"SERVICEDIV", "dbe_service", "서비스 구분자", true},
    {"UP_SERVERIP", "dbe_CompanyIP", "업체서버주소"},
    {"UP_TRANSPORT", "dbe_listenPort", "업체통신포트"},
    {"OPT", "dbe_name", "업    체    명"},
}};

// 'HHMMSS' as the time "HH:MM:SS"; nullopt when that is no time of day.
std::optional<QTime> StoredTime(const std::string& stored, std::string& shown) {
  // For example, "093015" becomes "09:30:15", which is valid. "0930" becomes "09:30:", and ""
  // becomes "::"; neither parses, so both give nullopt.
  shown = stored.substr(0, 2) + ":" + (stored.size() > 2 ? stored.substr(2, 2) : "") + ":" +
          (stored.size() > 4 ? stored.substr(4, 2) : "");
  const QTime time = QTime::fromString(QString::fromLatin1(shown), QStringLiteral("HH:mm:ss"));
  if (!time.isValid()) return std::nullopt;
  return time;
}

std::string TimeText(const QTime& time) {
  return time.toString(QStringLiteral("HHmmss")).toStdString();
}

}  // namespace

std::span<const NetworkEntry> NetworkConfigForm::Entries() { return kEntries; }

NetworkConfigForm::NetworkConfigForm(TableWindowContext context) : context_(context) {}

void NetworkConfigForm::FormCreate() {
  Reload();
  if (emptyTable_) {
    editCaption_ = "입  력"_cp949;
    return;
  }
  editCaption_ = "수   정"_cp949;
  std::string shown;
  for (auto [column, picker] : {std::pair{"TRANSTIME", &start_}, std::pair{"RECVTIME", &end_}}) {
    // If TRANSTIME is invalid, the function returns before reading RECVTIME, and both pickers keep
    // their earlier values.
    const std::optional<QTime> time = StoredTime(rows_.text(0, column), shown);
    if (!time) {
      dialogs().message("'" + shown + "' is not a valid time");
      return;
    }
    *picker = *time;
  }
}

void NetworkConfigForm::Reload() {
  rows_ = TableRows::Load(context_.database.Mydb1(), "SELECT * FROM config");
  emptyTable_ = rows_.empty();
  buffer_ = emptyTable_ ? RowValues(rows_.columnCount()) : rows_.row(0);
}

std::string NetworkConfigForm::Value(std::string_view column) const {
  // While editing, values come from the buffer (NULL as ""); otherwise they come from row 0.
  if (editing_) return buffer_.at(rows_.column(column)).value_or("");
  return emptyTable_ ? std::string() : rows_.text(0, column);
}

void NetworkConfigForm::SetValue(std::string_view column, const std::string& value) {
  if (editing_) buffer_.at(rows_.column(column)) = value;
}

int NetworkConfigForm::Width(std::string_view column) const {
  return rows_.width(rows_.column(column));
}

void NetworkConfigForm::SetEditMode(bool editing) {
  editing_ = editing;
  editCaption_ = emptyTable_ ? "입 력"_cp949 : "수 정"_cp949;
}

void NetworkConfigForm::Preset(std::string_view column, const char* value) {
  admin::Value& stored = buffer_.at(rows_.column(column));
  // Only a NULL or empty value takes the preset, so stored values survive Edit.
  if (!stored || stored->empty()) stored = value;
}

void NetworkConfigForm::btn_EditClick() {
  buffer_ = emptyTable_ ? RowValues(rows_.columnCount()) : rows_.row(0);
  SetEditMode(true);
  Preset("SERVICEDIV", "QX2");
  Preset("UP_TRANSPORT", "20001");
}

bool NetworkConfigForm::btn_SaveClick() {
  if (!editing_) return false;
  // The pickers and the current date overwrite the buffer before any write, whatever was typed
  // there.
  buffer_.at(rows_.column("TRANSTIME")) = TimeText(start_);
  buffer_.at(rows_.column("RECVTIME")) = TimeText(end_);
  buffer_.at(rows_.column("REGDATE")) = dateText(clock().now());
  bool written = false;
  std::string reason;
  try {
    db::Connection& connection = context_.database.Mydb1();
    if (emptyTable_) {
      connection.exec(InsertStatement(connection, "config", rows_, buffer_));
      written = true;
    } else {
      // The row's stored values pick the row to update; false means no row held them any more.
      written = UpdateOneRow(connection, "config", rows_, rows_.row(0), buffer_);
      if (!written) reason = "the row of table config was changed or removed meanwhile";
    }
    // Commit runs only after a successful write.
    if (written) context_.database.ExecUpdateSql("commit");
  } catch (const db::Error& error) {
    written = false;
    reason = error.what();
  }
  try {
    Reload();
  } catch (const db::Error&) {
    // The stored row stays unknown until the window opens again; the edit is dropped all the same.
    buffer_ = emptyTable_ ? RowValues(rows_.columnCount()) : rows_.row(0);
  }
  // Edit mode ends on failure too, so the typed changes are dropped.
  SetEditMode(false);
  if (!written) {
    ReportWriteFailure(context_.log, "AppCfg", reason);
    return false;
  }
  dialogs().message("수정된 환경설정부분은 서버를 재시작 하여야 적용됩니다."_cp949);
  return true;
}

void NetworkConfigForm::btn_CancelClick() {
  buffer_ = emptyTable_ ? RowValues(rows_.columnCount()) : rows_.row(0);
  SetEditMode(false);
}

}  // namespace kovo::admin
