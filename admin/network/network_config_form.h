#pragma once
// What the network configuration window does, without the window: it edits the first row of
// table config (the server reads it only at start-up), inserting it when the table is empty.
// The row is written back by its original values (the table has no key), so only it changes.
// Boxes go through kovo::dialogs(); main thread.
//
// Editing a stored row keeps its service code and client port; only a new row, or a row where
// they are empty, gets "QX2" and "20001". A save that fails is reported and its changes are
// dropped; the restart notice follows only a save that went through.

#include <QTime>
#include <span>
#include <string>
#include <string_view>

#include "admin/forms/table_window_context.h"
#include "admin/records/table_rows.h"

namespace kovo::admin {

// One entry control: its column, its name, its label (UTF-8) and whether typed letters become
// capitals.
struct NetworkEntry {
  std::string_view column;
  std::string_view objectName;
  std::string_view label;
  bool upperCase = false;
};

class NetworkConfigForm {
 public:
  // The pickers' times before a row is read: 00:30:00 and 21:00:00.
  static QTime DefaultStart() { return QTime(0, 30, 0); }
  static QTime DefaultEnd() { return QTime(21, 0, 0); }

  // The entry controls in screen order (the two time pickers come after them).
  static std::span<const NetworkEntry> Entries();

  explicit NetworkConfigForm(TableWindowContext context);

  // Reads the table; an empty table sets the empty-table flag, otherwise the first row's open
  // and close times go to the pickers (a stored time that is no time shows the conversion error
  // and leaves the pickers as they are). db::Error passes on.
  void FormCreate();

  bool editing() const { return editing_; }
  bool emptyTable() const { return emptyTable_; }
  // The caption of the Edit button.
  const std::string& EditCaption() const { return editCaption_; }

  // What an entry shows: the buffer while editing, otherwise the stored row ("" without one).
  std::string Value(std::string_view column) const;
  void SetValue(std::string_view column, const std::string& value);
  // The column's width in bytes, for the entry's input limit.
  int Width(std::string_view column) const;

  QTime StartTime() const { return start_; }
  QTime EndTime() const { return end_; }
  void SetStartTime(const QTime& time) { start_ = time; }
  void SetEndTime(const QTime& time) { end_ = time; }

  void btn_EditClick();
  // True when the row was written.
  bool btn_SaveClick();
  void btn_CancelClick();

 private:
  void Reload();
  void SetEditMode(bool editing);
  void Preset(std::string_view column, const char* value);

  TableWindowContext context_;
  TableRows rows_;
  RowValues buffer_;
  bool editing_ = false;
  bool emptyTable_ = false;
  std::string editCaption_;
  QTime start_ = DefaultStart();
  QTime end_ = DefaultEnd();
};

}  // namespace kovo::admin
