// Not a check: pictures of the main window and the database settings window for a developer to
// look at, written when KOVO_SCREENSHOT_DIR names a folder (scripts/screenshot runs it under
// Xvfb against the private database). Skipped otherwise.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <optional>

#include "platform/text.h"
#include "server/window/database_settings_window.h"
#include "server/window/main_window.h"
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
  EXPECT_TRUE(SaveScreenshot(window, folder, "main_window.png"));

  Tfrm_databasecfg settingsWindow(window.core().database().Mydb1(), &window);
  EXPECT_TRUE(SaveScreenshot(settingsWindow, folder, "database_settings.png"));
}

}  // namespace
}  // namespace kovo::window
