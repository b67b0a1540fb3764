// Not a check: pictures of the maintenance windows for a developer to look at, written when
// KOVO_SCREENSHOT_DIR names a folder (scripts/screenshot runs it under Xvfb against the private
// database); skipped otherwise. The backup and restore windows are caught halfway through the
// copy of 20,000 transfers, from the copy's own progress hook; the delete window after a run
// waiting for Save or Cancel; the table maintenance window after a health check that found a
// broken table.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QTableView>

#include "admin/maintenance_windows/copy_data_window.h"
#include "admin/maintenance_windows/delete_data_window.h"
#include "admin/maintenance_windows/optimize_window.h"
#include "controls/orvik_button.h"
#include "tests/admin/server_fixture.h"
#include "tests/admin/transfer_rows.h"
#include "tests/support/screenshots.h"

namespace kovo::admin {
namespace {

constexpr int kRows = 20000;  // four days of 20240627 to 20240630

// Runs the transfer group of `window` over the four days and saves it as `name` once its copy
// of GICHE is halfway.
void RunAndCatchHalfway(MaintenanceServer& server, CopyDataWindow& window, const QDir& folder,
                        const char* name) {
  ASSERT_TRUE(window.FormCreate());
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.cmb_dataname->setCurrentIndex(1);
  window.dtpkr_from->setDate(QDate(2024, 6, 27));
  window.dtpkr_to->setDate(QDate(2024, 6, 30));
  bool saved = false;
  server.served_ = [&] {
    const RunProgress& now = window.logic().progress();
    if (saved || now.table != "GICHE" || now.rowsDone < now.rowsToDo / 2) return;
    saved = true;
    EXPECT_TRUE(SaveGrab(window, folder, name));
  };
  server.dialogs_.queueAnswer(DialogAnswer::kOk);
  server.dialogs_.queueAnswer(DialogAnswer::kCancel);  // no delete step
  window.btn_searchClick();
  server.served_ = nullptr;
  EXPECT_TRUE(saved);
}

TEST(MaintenanceScreenshots, Windows) {
  const std::optional<QDir> folder = ScreenshotFolder();
  if (!folder) GTEST_SKIP() << "KOVO_SCREENSHOT_DIR is not set";
  MaintenanceServer server;
  FillTransferRows(server.live(), kRows);

  {
    Tfrm_backupdata backupWindow(server.Context());
    RunAndCatchHalfway(server, backupWindow, *folder, "backup_window_running.png");
  }
  server.live().exec("TRUNCATE TABLE giche");
  {
    Tfrm_restoredata restoreWindow(server.Context());
    RunAndCatchHalfway(server, restoreWindow, *folder, "restore_window_running.png");
    restoreWindow.btn_saveClick();
  }

  {
    Tfrm_deletedata deleteWindow(server.Context());
    deleteWindow.show();
    deleteWindow.dtpkr_from->setDate(QDate(2024, 6, 29));
    deleteWindow.dtpkr_to->setDate(QDate(2024, 6, 30));
    server.dialogs_.queueAnswer(DialogAnswer::kOk);
    deleteWindow.btn_searchClick();
    EXPECT_TRUE(SaveScreenshot(deleteWindow, *folder, "delete_window.png"));
    deleteWindow.btn_cancelClick();
  }

  server.live().exec("INSERT INTO allbank () VALUES ()");
  server.live().exec("ALTER TABLE allbank DISCARD TABLESPACE");
  Tfrm_Optimize optimizeWindow(server.Context());
  optimizeWindow.show();
  optimizeWindow.btn_StatCheckClick();
  optimizeWindow.grd_allbank->scrollToTop();  // the broken table, listed first
  EXPECT_TRUE(SaveScreenshot(optimizeWindow, *folder, "table_maintenance_window.png"));
}

}  // namespace
}  // namespace kovo::admin
