#pragma once
// The backup window (live to backup) and the restore window (backup to live): views over
// BackupRestore that turn their buttons into its commands and show its grid, progress and
// button states.

#include "admin/maintenance/backup_restore.h"
#include "admin/maintenance_windows/date_range_window.h"
#include "admin/maintenance_windows/maintenance_context.h"

namespace kovo::admin {

// Closing (the close button, the close box, Escape) closes the backup connection and keeps
// what a restore wrote (BackupRestore::close); during a run it does nothing.
class CopyDataWindow : public DateRangeWindow {
  Q_OBJECT

 public:
  CopyDataWindow(BackupRestore::Kind kind, const MaintenanceContext& context,
                 QWidget* parent = nullptr);

  // Both pickers to today; opens the backup connection. False when the window must not open
  // (a backup whose database cannot be opened; the operator has been told).
  bool FormCreate();
  void btn_searchClick();
  // Restore only.
  void btn_saveClick();
  void btn_cancelClick();
  void btn_closeClick();

  BackupRestore& logic() { return logic_; }

 protected:
  void reject() override;

 private:
  void showState();

  BackupRestore logic_;
};

class Tfrm_backupdata : public CopyDataWindow {
  Q_OBJECT

 public:
  explicit Tfrm_backupdata(const MaintenanceContext& context, QWidget* parent = nullptr);
};

class Tfrm_restoredata : public CopyDataWindow {
  Q_OBJECT

 public:
  explicit Tfrm_restoredata(const MaintenanceContext& context, QWidget* parent = nullptr);
};

}  // namespace kovo::admin
