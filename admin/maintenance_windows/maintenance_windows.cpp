#include "admin/maintenance_windows/maintenance_windows.h"

#include "admin/maintenance/maintenance_commands.h"
#include "admin/maintenance_windows/copy_data_window.h"
#include "admin/maintenance_windows/delete_data_window.h"
#include "admin/maintenance_windows/optimize_window.h"

namespace kovo::admin {
namespace {

bool ShowCopyWindow(CopyDataWindow& window) {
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
  // Optimising or checking a large table takes minutes, which the bounds of the server's own
  // statements would cut: they are lifted while the window is open.
  const db::Bounds bounds = live.bounds();
  const auto restoreBounds = [&] {
    try {
      live.setBounds(bounds);
    } catch (const db::Error&) {
      // Lost: the next statement connects again, with the bounds.
    }
  };
  try {
    if (!live.connected()) live.connect();
    live.setBounds({});
  } catch (const db::Error& error) {
    restoreBounds();
    ShowErrorBox(error.what());
    return false;
  }
  Tfrm_Optimize window(context, parent);
  window.exec();
  restoreBounds();
  return true;
}

}  // namespace kovo::admin
