#pragma once
// The delete window: a view over DeleteByDate that turns its buttons into its commands and
// shows its grid, progress and button states.

#include "admin/maintenance/delete_by_date.h"
#include "admin/maintenance_windows/date_range_window.h"
#include "admin/maintenance_windows/maintenance_context.h"

namespace kovo::admin {

// The close button asks before it keeps pending deletes (DeleteByDate::requestClose); the close
// box and Escape keep them without asking. During a run closing does nothing.
class Tfrm_deletedata : public DateRangeWindow {
  Q_OBJECT

 public:
  // Both pickers to today.
  explicit Tfrm_deletedata(const MaintenanceContext& context, QWidget* parent = nullptr);

  void btn_searchClick();
  void btn_saveClick();
  void btn_cancelClick();
  void btn_closeClick();

  DeleteByDate& logic() { return logic_; }

 protected:
  void reject() override;

 private:
  void showState();

  DeleteByDate logic_;
};

}  // namespace kovo::admin
