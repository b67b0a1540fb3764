#pragma once
// A master-data window, a view over RecordEditor built from its RecordTable: a toolbar of six
// buttons, the master list when the table has one, the grid and the entry panel. Browse enables
// Insert, Edit, Delete and Exit; editing enables the entry panel, Save and Cancel (and disables
// the grid's panel where it has one).

#include <QDialog>
#include <map>
#include <string>

#include "admin/master_data/master_tables.h"
#include "admin/master_data/record_editor.h"

class QComboBox;
class QPushButton;
class QTableWidget;

namespace kovo::admin {

class RecordWindow : public QDialog {
  Q_OBJECT

 public:
  // Opens the editor (RecordEditor::Open); db::Error passes on.
  RecordWindow(const RecordTable& table, TableWindowContext context, QWidget* parent = nullptr);

  RecordEditor& editor() { return editor_; }
  // The entry control named `objectName` (a QLineEdit, QComboBox or QCheckBox).
  QWidget* entry(const std::string& objectName) const { return entries_.at(objectName); }

  void InsertClick();
  void EditClick();
  void DeleteClick();
  void SaveClick();
  void CancelClick();
  void ExitClick();

  QPushButton* btn_Insert = nullptr;
  QPushButton* btn_Edit = nullptr;
  QPushButton* btn_Delete = nullptr;
  QPushButton* btn_Save = nullptr;
  QPushButton* btn_Cancel = nullptr;
  QPushButton* btn_Exit = nullptr;
  QComboBox* masterList = nullptr;  // the table's master list, or null
  QWidget* pnl_grid = nullptr;
  QTableWidget* grid = nullptr;
  QWidget* pnl_entry = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildControls();
  QWidget* makeEntry(const EntryControl& entry);
  // The grid from the editor's rows, with its current row.
  void ShowRows();
  // The buttons, panels and entries from the editor's state.
  void ShowState();
  void ShowEntries();
  void FocusFirstControl();
  // The account entry that was left, checked once (RecordEditor::AccountEntryLeft).
  void CheckLeftAccount();

  RecordEditor editor_;
  std::map<std::string, QWidget*> entries_;
  std::map<QObject*, const EntryControl*> accountEntries_;
  const EntryControl* pendingAccount_ = nullptr;
  bool showing_ = false;
};

// Opens the window of `table` modally over `parent` (the main window).
void ShowMasterDataWindow(MasterTable table, const TableWindowContext& context, QWidget* parent);

}  // namespace kovo::admin
