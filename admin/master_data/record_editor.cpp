/*
 * Edits one RecordTable's rows over the live connection. Open loads the lookup lists, the master
 * list and the rows. Insert or Edit fills buffer_, which the entry controls read and write through
 * Value and SetValue, and Save checks, fills in, writes and reloads. While editing_ is set, the
 * current row and the master cannot change, and Value reads the buffer instead of the selected
 * row. After each write or delete the rows are read again, and the cursor goes back to the written
 * row where it can be found; write failures go to the window's log instead of propagating.
 */
#include "admin/master_data/record_editor.h"

#include <algorithm>

#include "admin/forms/save_failure.h"
#include "admin/master_data/bank_accounts.h"
#include "admin/records/one_row_writes.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/text.h"
#include "server/protocol/field_routines.h"

namespace kovo::admin {
namespace {

// One item per row: its key and its display text, read by column name.
std::vector<LookupItem> LoadItems(db::Connection& connection, std::string_view statement,
                                  std::string_view keyColumn, std::string_view displayColumn) {
  const TableRows rows = TableRows::Load(connection, std::string(statement));
  std::vector<LookupItem> items;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    items.push_back({rows.text(i, keyColumn), rows.text(i, displayColumn)});
  }
  return items;
}

}  // namespace

RecordEditor::RecordEditor(const RecordTable& table, TableWindowContext context)
    : table_(table), context_(context) {}

void RecordEditor::Open() {
  db::Connection& connection = context_.database.Mydb1();
  // Cleared first, so a second Open reloads every list instead of keeping the old ones.
  lookups_.clear();
  for (const EntryControl& entry : table_.entries) {
    if (entry.lookup != nullptr && !lookups_.contains(entry.lookup)) {
      lookups_[entry.lookup] = LoadItems(connection, entry.lookup->statement,
                                         entry.lookup->keyColumn, entry.lookup->displayColumn);
    }
  }
  if (table_.master != nullptr) {
    const MasterList& master = *table_.master;
    masterItems_ = LoadItems(connection, master.statement, master.keyColumn, master.displayColumn);
    // -1 marks an empty master list: LoadRows then selects nothing, and Insert sets no link
    // column.
    masterIndex_ = masterItems_.empty() ? -1 : 0;
  }
  editing_ = inserting_ = false;
  LoadRows();
  // -1 means no row is current, which Value, Edit and Delete all check.
  current_ = rows_.empty() ? -1 : 0;
}

void RecordEditor::LoadRows() {
  db::Connection& connection = context_.database.Mydb1();
  std::string sql = "SELECT * FROM " + quoteIdentifier(table_.table);
  if (table_.master != nullptr) {
    // The link column is quoted as an identifier and the key as a value; `WHERE 1 = 0` returns the
    // columns with no rows.
    sql += masterIndex_ < 0 ? " WHERE 1 = 0"
                            : " WHERE " + quoteIdentifier(table_.master->linkColumn) + " = " +
                                  connection.quote(masterItems_[masterIndex_].key);
  }
  // orderBy is appended as raw SQL, so it must be a valid column list.
  if (!table_.orderBy.empty()) sql += " ORDER BY " + std::string(table_.orderBy);
  rows_ = TableRows::Load(connection, sql);
}

void RecordEditor::ReloadAt(const RowValues& values) {
  try {
    LoadRows();
  } catch (const db::Error& error) {
    // The grid keeps the rows it had; what was written stays written.
    context_.log.AddLog(std::string(table_.windowClass) + " rows not read again : " + error.what());
  }
  // Looks for a row equal to `values`. If none is found, the old index is clamped to the new row
  // count. Example: 5 rows with the cursor on 4, one row gone, gives 3. An empty result gives -1,
  // and -1 over rows that are now present gives 0.
  const int found = rows_.find(values);
  if (found >= 0) {
    current_ = found;
  } else {
    current_ = std::min(current_, static_cast<int>(rows_.size()) - 1);
    if (current_ < 0 && !rows_.empty()) current_ = 0;
  }
}

void RecordEditor::SetCurrent(int row) {
  // Ignored while editing and for indexes outside the rows.
  if (!editing_ && row >= 0 && row < static_cast<int>(rows_.size())) current_ = row;
}

void RecordEditor::SelectMaster(int index) {
  // Ignored while editing. A valid pick reloads only that bank's rows and moves to the first.
  if (editing_ || index < 0 || index >= static_cast<int>(masterItems_.size())) return;
  masterIndex_ = index;
  LoadRows();
  current_ = rows_.empty() ? -1 : 0;
}

const std::vector<LookupItem>& RecordEditor::LookupItems(const Lookup& lookup) const {
  // A static empty list lets a lookup that was never loaded still be returned by reference.
  static const std::vector<LookupItem> kNone;
  const auto found = lookups_.find(&lookup);
  return found == lookups_.end() ? kNone : found->second;
}

std::string RecordEditor::Text(const RowValues& row, std::string_view column) const {
  // A NULL value reads as empty text.
  return row.at(rows_.column(column)).value_or("");
}

std::string RecordEditor::GridText(int row, const RecordGridColumn& column) const {
  const RowValues& values = rows_.row(static_cast<std::size_t>(row));
  if (column.value == GridValue::kFormattedAccount) {
    return FormatAcctNo(Text(values, column.bankColumn), Text(values, column.column));
  }
  return Text(values, column.column);
}

std::string RecordEditor::Value(std::string_view column) const {
  if (editing_) return Text(buffer_, column);
  if (current_ < 0) return {};
  return Text(rows_.row(static_cast<std::size_t>(current_)), column);
}

std::string RecordEditor::EntryValue(const EntryControl& entry) const {
  // Only a stored row needs formatting here: while editing, the buffer already holds the
  // hyphenated text that Edit put there.
  if (entry.kind == EntryKind::kAccountNumber && !editing_ && current_ >= 0) {
    return FormatAcctNo(Value(entry.bankColumn), Value(entry.column));
  }
  return Value(entry.column);
}

void RecordEditor::SetValue(std::string_view column, std::string value) {
  // Ignored when not editing, so controls refreshing outside an edit cannot change anything.
  if (editing_) buffer_.at(rows_.column(column)) = std::move(value);
}

int RecordEditor::Width(std::string_view column) const { return rows_.width(rows_.column(column)); }

bool RecordEditor::Numeric(std::string_view column) const {
  return rows_.numeric(rows_.column(column));
}

void RecordEditor::Insert() {
  if (editing_) return;
  // Every column starts unset (nullopt). The presets then fill theirs.
  buffer_.assign(rows_.columnCount(), std::nullopt);
  for (const Preset& preset : table_.presets) {
    buffer_.at(rows_.column(preset.column)) = std::string(preset.value);
  }
  if (table_.master != nullptr && masterIndex_ >= 0) {
    // New rows of a master-linked table belong to the selected master.
    buffer_.at(rows_.column(table_.master->linkColumn)) = masterItems_[masterIndex_].key;
  }
  editing_ = inserting_ = true;
}

void RecordEditor::Edit() {
  if (editing_ || current_ < 0) return;
  buffer_ = rows_.row(static_cast<std::size_t>(current_));
  for (const EntryControl& entry : table_.entries) {
    if (entry.kind != EntryKind::kAccountNumber) continue;
    admin::Value& account = buffer_.at(rows_.column(entry.column));
    // Account numbers are shown hyphenated while editing; the kWithoutHyphens fill-in strips them
    // again when saving.
    if (account) account = FormatAcctNo(Text(buffer_, entry.bankColumn), *account);
  }
  editing_ = true;
  inserting_ = false;
}

void RecordEditor::Cancel() {
  editing_ = inserting_ = false;
  buffer_.clear();
}

void RecordEditor::Delete() {
  if (editing_ || current_ < 0) return;
  if (!table_.deleteQuestion.empty() &&
      dialogs().ask(text::toCp949(table_.deleteQuestion), text::toCp949(table_.caption),
                    DialogButtons::kYesNo) != DialogAnswer::kYes) {
    return;
  }
  const RowValues doomed = rows_.row(static_cast<std::size_t>(current_));
  try {
    db::Connection& connection = context_.database.Mydb1();
    connection.exec(DeleteStatement(connection, table_.table, rows_, doomed));
    // An error in the delete or the commit is reported, and the rows are reloaded either way.
    if (table_.commits) context_.database.ExecUpdateSql("commit");
  } catch (const db::Error& error) {
    ReportWriteFailure(context_.log, std::string(table_.windowClass), error.what());
  }
  // Given an empty row, the cursor keeps its index, clamped to the remaining rows.
  ReloadAt({});
}

bool RecordEditor::Fails(const SaveCheck& check) const {
  const admin::Value& value = buffer_.at(rows_.column(check.column));
  switch (check.kind) {
    case CheckKind::kEmpty:
      // NULL and an empty string both fail.
      return !value || value->empty();
    case CheckKind::kEquals:
      // NULL never equals the value.
      return value && *value == check.value;
  }
  return false;
}

bool RecordEditor::RunChecks(bool afterFillIns) {
  for (const SaveCheck& check : table_.checks) {
    // Only checks of the phase asked for run; the first failure shows its message and stops the
    // rest.
    if (check.afterFillIns != afterFillIns || !Fails(check)) continue;
    dialogs().message(text::toCp949(check.message));
    return false;
  }
  return true;
}

const std::vector<LookupItem>* RecordEditor::LookupOfColumn(std::string_view column) const {
  for (const EntryControl& entry : table_.entries) {
    // The first entry for that column that has a lookup decides.
    if (entry.column == column && entry.lookup != nullptr) return &LookupItems(*entry.lookup);
  }
  return nullptr;
}

void RecordEditor::ApplyFillIns() {
  for (const FillIn& fill : table_.fillIns) {
    admin::Value& value = buffer_.at(rows_.column(fill.column));
    switch (fill.kind) {
      case FillInKind::kToday:
        value = dateText(clock().now());
        break;
      case FillInKind::kLookupDisplay: {
        // The text the list shows: nothing for a key it does not hold.
        const std::string key = Text(buffer_, fill.sourceColumn);
        std::string shown;
        if (const std::vector<LookupItem>* items = LookupOfColumn(fill.sourceColumn)) {
          const auto item = std::find_if(items->begin(), items->end(),
                                         [&](const LookupItem& i) { return i.key == key; });
          if (item != items->end()) shown = item->display;
        }
        // An unknown key stores an empty string, not NULL.
        value = shown;
        break;
      }
      case FillInKind::kWithoutHyphens:
        // NULL stays NULL.
        if (value) value = protocol::RemoveChar(*value, '-');
        break;
    }
  }
}

bool RecordEditor::Save() {
  if (!editing_) return false;
  // The order matters: checks on the typed values, then fill-ins, then checks on the filled-in
  // values, then required columns, then the write. A failing check keeps the edit open so the
  // operator can correct it.
  if (!RunChecks(false)) return false;
  ApplyFillIns();
  if (!RunChecks(true)) return false;
  for (const std::string_view column : table_.requiredColumns) {
    const admin::Value& value = buffer_.at(rows_.column(column));
    if (!value || value->empty()) {
      // The row cannot be stored: dropped, and reported as a failed write is.
      Cancel();
      ReportWriteFailure(context_.log, std::string(table_.windowClass),
                         "required column " + std::string(column) + " is empty");
      return false;
    }
  }
  std::string reason;
  const bool written = Write(reason);
  // Both copies are taken before Cancel clears the buffer and ReloadAt replaces rows_; on insert
  // there is no original, so an empty row stands for it.
  const RowValues saved = buffer_;
  const RowValues original =
      inserting_ ? RowValues() : rows_.row(static_cast<std::size_t>(current_));
  Cancel();
  if (!written) {
    ReportWriteFailure(context_.log, std::string(table_.windowClass), reason);
    // After a failure the cursor returns to the row as it was before the edit.
    ReloadAt(original);
    return false;
  }
  ReloadAt(saved);
  return true;
}

bool RecordEditor::Write(std::string& reason) {
  try {
    db::Connection& connection = context_.database.Mydb1();
    if (inserting_) {
      connection.exec(InsertStatement(connection, table_.table, rows_, buffer_));
    } else if (!UpdateOneRow(connection, table_.table, rows_,
                             rows_.row(static_cast<std::size_t>(current_)), buffer_)) {
      reason = "the row was changed or removed meanwhile";
      return false;
    }
    if (table_.commits) context_.database.ExecUpdateSql("commit");
    return true;
  } catch (const db::Error& error) {
    reason = error.what();
    return false;
  }
}

void RecordEditor::AccountEntryLeft(const EntryControl& entry) {
  if (!editing_) return;
  // Hyphens are removed before validation. An invalid number shows the message and is left as
  // typed; a valid one is rewritten hyphenated.
  const std::string account = protocol::RemoveChar(Text(buffer_, entry.column), '-');
  const std::string bank = Text(buffer_, entry.bankColumn);
  if (!IsValidAcctNo(bank, account)) {
    dialogs().message("해당은행에 대한 계좌번호가 적절하지 않습니다. 확인하시기 바랍니다."_cp949);
    return;
  }
  SetValue(entry.column, FormatAcctNo(bank, account));
}

bool RecordEditor::AccountKeyAccepted(char typed) {
  // Accepts only digits, '_' and backspace; any other key is refused.
  return (typed >= '0' && typed <= '9') || typed == '_' || typed == '\b';
}

}  // namespace kovo::admin
