/*
 * Lays out the window that the backup, restore and delete windows share: the search panel, the
 * result grid, the progress view and a bottom row of buttons. The panel's controls are copied into
 * public members under the names the derived windows use. Derived windows call showGrid once,
 * showRunState whenever their logic changes, and focusSave after a run.
 */
#include "admin/maintenance_windows/date_range_window.h"

#include <QTableView>
#include <QVBoxLayout>

#include "admin/maintenance/window_texts.h"
#include "admin/maintenance_windows/maintenance_controls.h"
#include "admin/maintenance_windows/run_progress_view.h"
#include "controls/desktop_keys.h"
#include "controls/orvik_button.h"
#include "platform/clock.h"

namespace kovo::admin {

DateRangeWindow::DateRangeWindow(const char* objectName, const DateRangeWindowTexts& texts,
                                 QWidget* parent)
    : MaintenanceDialog(objectName, parent) {
  setWindowTitle(Utf8(texts.caption));
  setFixedWidth(kDateWindowWidth);
  // The width is fixed at kDateWindowWidth; only the height can change from its starting 460.
  resize(kDateWindowWidth, 460);

  pnl_search = new DateRangePanel(texts.search);
  // These pointers alias the panel's controls; the panel owns them.
  cmb_dataname = pnl_search->cmb_dataname;
  dtpkr_from = pnl_search->dtpkr_from;
  dtpkr_to = pnl_search->dtpkr_to;
  btn_search = pnl_search->btn_search;
  grd_allbank = MakeGridView("grd_allbank", true);
  pnl_progress = new RunProgressView;
  btn_close = MakeButton({kCloseButton}, "btn_close");
  QWidget* bottom = nullptr;
  // Cancel and Save exist only when the texts ask for them, which is why every use of btn_save and
  // btn_cancel checks for null.
  if (texts.hasSaveAndCancel) {
    btn_cancel = MakeButton({kCancelButton}, "btn_cancel");
    btn_save = MakeButton({kSaveButton}, "btn_save");
    bottom = MakeButtonPanel({btn_cancel, btn_save, btn_close});
  } else {
    bottom = MakeButtonPanel({btn_close});
  }

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(pnl_search);
  // The grid is the only stretching part, so extra height goes to the result rows.
  layout->addWidget(grd_allbank, 1);
  layout->addWidget(pnl_progress);
  layout->addWidget(bottom);
  controls::ApplyDesktopKeys(*this);
}

void DateRangeWindow::showGrid(MaintenanceGrid& grid) { ShowGrid(*grd_allbank, grid); }

void DateRangeWindow::showToday() { pnl_search->setDates(clock().now().date()); }

void DateRangeWindow::FormActivate() { pnl_search->selectFirstGroup(); }

void DateRangeWindow::showRunState(bool running, bool saveEnabled, const RunProgress& progress) {
  pnl_search->setRunning(running);
  btn_close->setEnabled(!running);
  // Save and Cancel follow the logic's saveEnabled, not the running flag.
  if (btn_save != nullptr) {
    btn_save->setEnabled(saveEnabled);
    btn_cancel->setEnabled(saveEnabled);
  }
  pnl_progress->display(progress);
  showBusy(running);
}

void DateRangeWindow::focusSave() {
  // Focus moves only to a Save that exists and is enabled; otherwise it stays where it was.
  if (btn_save != nullptr && btn_save->isEnabled()) btn_save->setFocus(Qt::OtherFocusReason);
}

}  // namespace kovo::admin
