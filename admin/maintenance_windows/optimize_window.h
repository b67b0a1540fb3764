#pragma once
// The table maintenance window: a view over TableMaintenance that turns its buttons into its
// commands and shows its grid, the database's name and the button states.

#include "admin/maintenance/table_maintenance.h"
#include "admin/maintenance_windows/maintenance_context.h"
#include "admin/maintenance_windows/maintenance_dialog.h"

class QLineEdit;
class QTableView;

namespace kovo::controls {
class TOrvikButton;
}

namespace kovo::admin {

// 443 by 530 pixels. The tables are listed when it is first shown. While a run goes on the
// buttons and the database box are disabled and closing does nothing.
class Tfrm_Optimize : public MaintenanceDialog {
  Q_OBJECT

 public:
  explicit Tfrm_Optimize(const MaintenanceContext& context, QWidget* parent = nullptr);

  // Lists the tables and shows the database's name.
  void FormActivate() override;
  void btn_proceedClick();
  void btn_StatCheckClick();
  void btn_RecoveryClick();
  void btn_closeClick();
  // The database box got the focus.
  void edt_databaseEnter();

  TableMaintenance& logic() { return logic_; }

  QLineEdit* edt_database = nullptr;
  QTableView* grd_allbank = nullptr;
  controls::TOrvikButton* btn_proceed = nullptr;
  controls::TOrvikButton* btn_StatCheck = nullptr;
  controls::TOrvikButton* btn_Recovery = nullptr;
  controls::TOrvikButton* btn_close = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The close button, the close box and Escape.
  void reject() override;

 private:
  void buildControls();
  void showState();

  TableMaintenance logic_;
};

}  // namespace kovo::admin
