#pragma once
// What the backup, restore and delete windows share: the search panel over the result grid,
// the progress of a run and the bottom buttons.

#include <string_view>

#include "admin/maintenance/maintenance_grid.h"
#include "admin/maintenance/run_progress.h"
#include "admin/maintenance_windows/date_range_panel.h"
#include "admin/maintenance_windows/maintenance_dialog.h"

class QComboBox;
class QDateEdit;
class QTableView;

namespace kovo::controls {
class TOrvikButton;
}

namespace kovo::admin {

class RunProgressView;

struct DateRangeWindowTexts {
  std::string_view caption;
  DateRangePanelTexts search;
  bool hasSaveAndCancel;  // "취 소" and "저 장" before "닫 기"
};

// 400 pixels wide. The window that derives from it connects the buttons, shows its logic's
// grid (showGrid) and state (showRunState), and refuses to close while a run goes on.
class DateRangeWindow : public MaintenanceDialog {
  Q_OBJECT

 public:
  // The first group, the focus on the list.
  void FormActivate() override;

  DateRangePanel* pnl_search = nullptr;
  QComboBox* cmb_dataname = nullptr;
  QDateEdit* dtpkr_from = nullptr;
  QDateEdit* dtpkr_to = nullptr;
  controls::TOrvikButton* btn_search = nullptr;
  QTableView* grd_allbank = nullptr;
  RunProgressView* pnl_progress = nullptr;
  controls::TOrvikButton* btn_cancel = nullptr;  // null without Save and Cancel
  controls::TOrvikButton* btn_save = nullptr;    // null without Save and Cancel
  controls::TOrvikButton* btn_close = nullptr;

 protected:
  DateRangeWindow(const char* objectName, const DateRangeWindowTexts& texts, QWidget* parent);

  void showGrid(MaintenanceGrid& grid);
  // Both pickers to today.
  void showToday();
  // While a run goes on: the search panel and the buttons disabled, the wait cursor.
  void showRunState(bool running, bool saveEnabled, const RunProgress& progress);
  // After a run: the focus to Save when it can be pressed.
  void focusSave();
};

}  // namespace kovo::admin
