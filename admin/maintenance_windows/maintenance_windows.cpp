/*
 * Opens each maintenance window as a local object and runs it modally with exec. The backup and
 * restore windows must first pass FormCreate. The table window needs the live connection opened
 * first.
 */
#include "admin/maintenance_windows/maintenance_windows.h"

#include "admin/maintenance/maintenance_commands.h"
#include "admin/maintenance_windows/copy_data_window.h"
#include "admin/maintenance_windows/delete_data_window.h"
#include "admin/maintenance_windows/optimize_window.h"

namespace kovo::admin {
namespace {

bool ShowCopyWindow(CopyDataWindow& window) {
  // When FormCreate fails, the window is never shown and the caller gets false.
  if (!window.FormCreate()) return false;
  window.exec();
  return true;
}

}  // namespace

bool ShowBackupWindow(const MaintenanceContext& context, QWidget* parent) {
  Tfrm_backupdata window(context, parent);
  return ShowCopyWindow(window);
}

bool ShowRestoreWindow(const MaintenanceContext& context, QWidget* parent) {
  Tfrm_restoredata window(context, parent);
  return ShowCopyWindow(window);
}

bool ShowDeleteWindow(const MaintenanceContext& context, QWidget* parent) {
  Tfrm_deletedata window(context, parent);
  window.exec();
  return true;
}

bool ShowTableMaintenanceWindow(const MaintenanceContext& context, QWidget* parent) {
  db::Connection& live = context.database.Mydb1();
  try {
    // A failed connect is shown in an error box, and the window is never created.
    if (!live.connected()) live.connect();
  } catch (const db::Error& error) {
    ShowErrorBox(error.what());
    return false;
  }
  Tfrm_Optimize window(context, parent);
  window.exec();
  return true;
}

}  // namespace kovo::admin
