/*
 * Joins a DateRangeWindow to a DeleteByDate. The window always has Save and Cancel, and button
 * clicks become logic_ commands. Closing goes through logic_: the close button asks
 * requestClose(), while Escape and the close box are refused during a run and otherwise call
 * closed() before the dialog closes.
 */
#include "admin/maintenance_windows/delete_data_window.h"

#include "admin/maintenance/window_texts.h"
#include "controls/orvik_button.h"

namespace kovo::admin {

Tfrm_deletedata::Tfrm_deletedata(const MaintenanceContext& context, QWidget* parent)
    : DateRangeWindow(
          "frm_deletedata",
          {kDeleteWindowTexts.caption,
           {kDeleteWindowTexts.groupLabel, kDeleteGroupNames, kDeleteWindowTexts.runButton},
           true},
          parent),
      logic_(EnvironmentOf(context)) {
  showGrid(logic_.grid());
  connect(&logic_, &DeleteByDate::stateChanged, this, &Tfrm_deletedata::showState);
  showState();
  // Sets both pickers to today in the constructor itself.
  showToday();
  connect(btn_search, &controls::TOrvikButton::OnClick, this, &Tfrm_deletedata::btn_searchClick);
  // The texts passed above set hasSaveAndCancel to true, so btn_save and btn_cancel are never null
  // here.
  connect(btn_save, &controls::TOrvikButton::OnClick, this, &Tfrm_deletedata::btn_saveClick);
  connect(btn_cancel, &controls::TOrvikButton::OnClick, this, &Tfrm_deletedata::btn_cancelClick);
  connect(btn_close, &controls::TOrvikButton::OnClick, this, &Tfrm_deletedata::btn_closeClick);
}

void Tfrm_deletedata::showState() {
  showRunState(logic_.running(), logic_.saveEnabled(), logic_.progress());
}

void Tfrm_deletedata::btn_searchClick() {
  if (logic_.run(pnl_search->group(), pnl_search->from(), pnl_search->to())) focusSave();
}

void Tfrm_deletedata::btn_saveClick() { logic_.save(); }

void Tfrm_deletedata::btn_cancelClick() { logic_.cancel(); }

void Tfrm_deletedata::btn_closeClick() {
  // The logic decides whether the button may close the window; the dialog closes only when it
  // agrees.
  if (logic_.requestClose()) QDialog::reject();
}

void Tfrm_deletedata::reject() {
  // During a run, Escape and the close box are ignored; otherwise logic_ is told the window closes
  // before it does.
  if (logic_.running()) return;
  logic_.closed();
  QDialog::reject();
}

}  // namespace kovo::admin
