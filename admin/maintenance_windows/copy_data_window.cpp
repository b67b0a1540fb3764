/*
 * Joins a DateRangeWindow to a BackupRestore of the chosen kind. Button clicks become logic_
 * commands, and each stateChanged signal from logic_ refreshes the panel, the buttons and the
 * progress through showRunState. Closing is passed to logic_.close(), which may refuse it.
 */
#include "admin/maintenance_windows/copy_data_window.h"

#include "admin/maintenance/window_texts.h"
#include "controls/orvik_button.h"

namespace kovo::admin {
namespace {

// Picks the backup or restore texts and fills the caption, the search panel (sharing
// kCopyGroupNames) and the Save/Cancel flag from them.
DateRangeWindowTexts TextsOf(BackupRestore::Kind kind) {
  const CopyWindowTexts& texts =
      kind == BackupRestore::Kind::kBackup ? kBackupWindowTexts : kRestoreWindowTexts;
  return {
      texts.caption, {texts.groupLabel, kCopyGroupNames, texts.runButton}, texts.hasSaveAndCancel};
}

}  // namespace

CopyDataWindow::CopyDataWindow(BackupRestore::Kind kind, const MaintenanceContext& context,
                               QWidget* parent)
    : DateRangeWindow(kind == BackupRestore::Kind::kBackup ? "frm_backupdata" : "frm_restoredata",
                      TextsOf(kind), parent),
      logic_(kind, EnvironmentOf(context)) {
  // The grid is bound and the state is shown once before any signal arrives, so the buttons start
  // out matching logic_.
  showGrid(logic_.grid());
  connect(&logic_, &BackupRestore::stateChanged, this, &CopyDataWindow::showState);
  showState();
  connect(btn_search, &controls::TOrvikButton::OnClick, this, &CopyDataWindow::btn_searchClick);
  connect(btn_close, &controls::TOrvikButton::OnClick, this, &CopyDataWindow::btn_closeClick);
  // Only the restore texts ask for Save and Cancel; without them both pointers are null and
  // nothing is connected.
  if (btn_save != nullptr) {
    connect(btn_save, &controls::TOrvikButton::OnClick, this, &CopyDataWindow::btn_saveClick);
    connect(btn_cancel, &controls::TOrvikButton::OnClick, this, &CopyDataWindow::btn_cancelClick);
  }
}

bool CopyDataWindow::FormCreate() {
  showToday();
  // The dates are set before the connection is opened; a false result tells the caller not to show
  // the window.
  return logic_.open();
}

void CopyDataWindow::showState() {
  showRunState(logic_.running(), logic_.saveEnabled(), logic_.progress());
}

void CopyDataWindow::btn_searchClick() {
  if (logic_.run(pnl_search->group(), pnl_search->from(), pnl_search->to())) focusSave();
}

void CopyDataWindow::btn_saveClick() { logic_.save(); }

void CopyDataWindow::btn_cancelClick() { logic_.cancel(); }

void CopyDataWindow::btn_closeClick() { reject(); }

void CopyDataWindow::reject() {
  // When logic_ refuses, the dialog stays open; this covers the close button as well as Escape and
  // the close box, which reach reject() too.
  if (!logic_.close()) return;  // a run is under way
  QDialog::reject();
}

Tfrm_backupdata::Tfrm_backupdata(const MaintenanceContext& context, QWidget* parent)
    : CopyDataWindow(BackupRestore::Kind::kBackup, context, parent) {}

Tfrm_restoredata::Tfrm_restoredata(const MaintenanceContext& context, QWidget* parent)
    : CopyDataWindow(BackupRestore::Kind::kRestore, context, parent) {}

}  // namespace kovo::admin
