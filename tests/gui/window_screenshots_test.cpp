// Not a check: pictures of the main window (as it runs, with its main menu and its pop-up menu
// open, with the login panel) and of the database settings window for a developer to look at,
// written when KOVO_SCREENSHOT_DIR names a folder (scripts/screenshot runs it under Xvfb against
// the private database). Skipped otherwise.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <optional>

#include "platform/text.h"
#include "server/window/database_settings_window.h"
#include "server/window/login_panel.h"
#include "server/window/main_window.h"
#include "tests/support/menu_actions.h"
#include "tests/support/screenshots.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_database.h"

namespace kovo::window {
namespace {

TEST(WindowScreenshots, MainWindowAndSettingsWindow) {
  const std::optional<QDir> target = ScreenshotFolder();
  if (!target) GTEST_SKIP() << "KOVO_SCREENSHOT_DIR is not set";
  const QDir& folder = *target;

  int argc = 1;
  char name[] = "window_screenshots";
  char* argv[] = {name, nullptr};
  QApplication application(argc, argv);

  TestDatabase database;
  TestConfigFolder home;
  home.writeDatabaseSectionFor(database.settings());
  database.connection().exec(
      "INSERT INTO config (SERVERIP, NORVAID, TRANSPORT, RECVPORT, UP_TRANSPORT) VALUES "
      "('127.0.0.1', 'KOVO01', '20043', '0', '0')");
  ScriptedDialogs dialogs;
  ScopedDialogs useDialogs(dialogs);

  app::ServerCore core;
  TFrmMain window(core);
  window.FormCreate();
  // Sample state, as the links and the bank records will show it.
  window.core().BankList.Add({"03", "F0001", "RCV0300001", 'Y', "기업은행"_cp949, "QX2"});
  window.core().BankList.Add({"04", "F0002", "RCV0400001", 'N', "국민은행"_cp949, "QX2"});
  window.core().BankList.Add({"11", "F0003", "RCV1100001", 'E', "농협"_cp949, "VAS"});
  window.ShowBankStat();
  window.userList().SetUsers({"KIM"});
  window.core().log().AddLog("사용자 접속 : KIM"_cp949);
  window.Memo2->appendPlainText(text::toQString("업체서버 <------ NORVA-SERVER : 전문수신"_cp949));
  window.lbSndDetail->setText(QStringLiteral("2024-03-05 09:00:01 "));
  window.lbSndStat->setText(text::toQString("정상송신"_cp949));
  window.setWindowState(Qt::WindowNoState);
  window.move(0, 0);
  EXPECT_TRUE(SaveScreenshot(window, folder, "main_window.png"));

  // The main menu down to its deepest items.
  QAction* work = FindMenuAction(window.menuBar()->actions(), "", "업  무");
  ASSERT_NE(work, nullptr);
  window.menuBar()->setActiveAction(work);
  QTest::qWait(200);
  work->menu()->setActiveAction(FindMenuAction(work->menu()->actions(), "", "가상계좌"));
  EXPECT_TRUE(SaveScreenWithMenus(window, folder, "main_window_menu.png"));
  window.menuBar()->setActiveAction(nullptr);
  work->menu()->hide();

  // The log's pop-up menu with its database submenu.
  window.PopupMenu1->popup(window.Memo1->viewport()->mapToGlobal(QPoint(40, 20)));
  QTest::qWait(200);
  window.PopupMenu1->setActiveAction(
      FindMenuAction(window.PopupMenu1->actions(), "", "데이터베이스 관리"));
  EXPECT_TRUE(SaveScreenWithMenus(window, folder, "main_window_popup.png"));
  window.PopupMenu1->hide();

  // The login panel of a protected item, filled in.
  FindMenuAction(window.menuBar()->actions(), "환경설정", "사용자 설정")->trigger();
  QTest::keyClicks(window.pnl_confirm->edt_Userid, QStringLiteral("admin"));
  QTest::keyClicks(window.pnl_confirm->edt_pwd, QStringLiteral("secret"));
  EXPECT_TRUE(SaveScreenshot(window, folder, "login_panel.png"));
  window.pnl_confirm->HidePanel();

  Tfrm_databasecfg settingsWindow(window.core().database().Mydb1(), &window);
  EXPECT_TRUE(SaveScreenshot(settingsWindow, folder, "database_settings.png"));
}

}  // namespace
}  // namespace kovo::window
