#pragma once
// The entry points of the main window's menu into database maintenance. Each creates its window
// over `parent`, shows it modally and returns once it has closed (true), or returns false when
// the window could not open (the operator has been told why). Main thread only.

#include "admin/maintenance_windows/maintenance_context.h"

class QWidget;

namespace kovo::admin {

// "자료백업": does not open when the backup database cannot be opened.
bool ShowBackupWindow(const MaintenanceContext& context, QWidget* parent);
// "자료 복구": opens also when the backup database cannot be opened (its runs then fail).
bool ShowRestoreWindow(const MaintenanceContext& context, QWidget* parent);
// "자료삭제".
bool ShowDeleteWindow(const MaintenanceContext& context, QWidget* parent);
// "자료 옵티마이져": connects the live connection first when it is not open, and does not
// open when that fails.
bool ShowTableMaintenanceWindow(const MaintenanceContext& context, QWidget* parent);

}  // namespace kovo::admin
