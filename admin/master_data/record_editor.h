#pragma once
// The one editor of the master-data windows, run by a RecordTable: the rows of the table in
// the grid, a current row, and an entry buffer for the row being inserted or edited.
//
// Browse (the state at opening) and editing are the only states. Insert starts a new row with
// the presets, Edit the current row; Save runs the checks in order (a failing check shows its
// message and leaves the row in edit), sets the fill-ins, and writes: an INSERT, or an UPDATE
// of the one row holding the current row's original values (the tables have no key, so of two
// identical rows exactly one changes). A row missing a required column is dropped and reported
// as a failed write. Delete removes the one row holding the current row's values, after the table's
// question if it has one. A write that fails (a database error, or a row someone else changed
// meanwhile) is reported and its changes dropped. After every write the rows are read again.
// Every value reaches SQL escaped. Boxes go through kovo::dialogs(); main thread.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "admin/forms/table_window_context.h"
#include "admin/master_data/record_table.h"
#include "admin/records/table_rows.h"

namespace kovo::admin {

struct LookupItem {
  std::string key;
  std::string display;
};

class RecordEditor {
 public:
  RecordEditor(const RecordTable& table, TableWindowContext context);

  const RecordTable& table() const { return table_; }

  // Reads the look-ups, the master list and the rows; browse. db::Error passes on.
  void Open();

  const TableRows& rows() const { return rows_; }
  // The current row, -1 when there is none.
  int current() const { return current_; }
  // Moves to `row` while browsing.
  void SetCurrent(int row);
  bool editing() const { return editing_; }
  bool inserting() const { return inserting_; }

  const std::vector<LookupItem>& LookupItems(const Lookup& lookup) const;
  // The master list (an empty list for a table without one) and the chosen entry (-1: none).
  const std::vector<LookupItem>& MasterItems() const { return masterItems_; }
  int masterIndex() const { return masterIndex_; }
  // Chooses a master entry while browsing and reads its rows. db::Error passes on.
  void SelectMaster(int index);

  // A grid cell as shown (NULL as "").
  std::string GridText(int row, const RecordGridColumn& column) const;
  // What the entry of `column` shows: the buffer while editing, else the current row's value
  // ("" without one). An account entry shows the account hyphenated.
  std::string EntryValue(const EntryControl& entry) const;
  std::string Value(std::string_view column) const;
  // Typed into an entry while editing.
  void SetValue(std::string_view column, std::string value);
  // The column's width in bytes, and whether it holds numbers.
  int Width(std::string_view column) const;
  bool Numeric(std::string_view column) const;

  void Insert();
  void Edit();
  void Delete();
  // True when the row was written (or nothing needed writing).
  bool Save();
  void Cancel();

  // The account entry was left: an account the bank's rules refuse is reported and left as
  // typed; a valid one is shown hyphenated.
  void AccountEntryLeft(const EntryControl& entry);
  // The characters an account entry takes as typed (digits, "_" and backspace); any other shows
  // "숫자만 입력할수 있습니다" and is dropped by the window.
  static bool AccountKeyAccepted(char typed);

 private:
  void LoadRows();
  // Reads the rows again and moves to the first row holding `values` (else stays near).
  void ReloadAt(const RowValues& values);
  std::string Text(const RowValues& row, std::string_view column) const;
  bool Fails(const SaveCheck& check) const;
  // False when a check refused the row (its message shown).
  bool RunChecks(bool afterFillIns);
  void ApplyFillIns();
  const std::vector<LookupItem>* LookupOfColumn(std::string_view column) const;
  bool Write(std::string& reason);

  const RecordTable& table_;
  TableWindowContext context_;
  std::map<const Lookup*, std::vector<LookupItem>> lookups_;
  std::vector<LookupItem> masterItems_;
  int masterIndex_ = -1;
  TableRows rows_;
  int current_ = -1;
  bool editing_ = false;
  bool inserting_ = false;
  RowValues buffer_;
};

}  // namespace kovo::admin
