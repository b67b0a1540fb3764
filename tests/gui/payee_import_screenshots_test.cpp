// Not a check: pictures of the payee import tool's login window and of its main window after a
// load (the sample payees and one record whose account length byte is too large), for a
// developer to look at. Written when KOVO_SCREENSHOT_DIR names a folder (scripts/screenshot runs
// it under Xvfb against the private database); skipped otherwise.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <iterator>

#include "payee_import/login_window.h"
#include "payee_import/main_window.h"
#include "platform/text.h"
#include "tests/support/payee_files.h"
#include "tests/support/screenshots.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_application.h"
#include "tests/support/test_database.h"

namespace kovo::payee {
namespace {

TEST(PayeeImportScreenshots, LoginAndMainWindow) {
  const std::optional<QDir> folder = ScreenshotFolder();
  if (!folder) GTEST_SKIP() << "KOVO_SCREENSHOT_DIR is not set";
  TestGuiApplication();

  TestDatabase database;
  TestConfigFolder home;
  home.writeDatabaseSectionFor(database.settings());
  ScriptedDialogs dialogs;
  ScopedDialogs useDialogs(dialogs);

  std::ifstream sample(KOVO_SOURCE_DIR "/payee_import/samples/payees.dat", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(sample)), std::istreambuf_iterator<char>());
  std::string bad = PayeeRecordBytes(kRecord51, {"04", "1234567", "길이오류"_cp949, "1"});
  bad[kRecord51.account.offset] = 16;
  const std::string file = home.path() + "/payees.dat";
  WriteBinaryFile(file, bytes + bad);

  Tdm dm;
  Tkv_Mainfrm window(dm, [](const std::string&) {});
  window.setPauseAfterClear(std::chrono::milliseconds(0));
  window.tool().chooseFile = [&file](const std::string&) { return file; };
  window.loginCreated = [&](Tkv_login_frm& login) {
    QTimer::singleShot(0, &login, [&] {
      EXPECT_TRUE(SaveScreenshot(login, *folder, "payee_login.png"));
      login.edt_databasename->setText(QString::fromStdString(database.name()));
      login.btn_confirmClick();
    });
  };
  window.show();
  window.FormCreate();
  window.btn_filereadClick();
  EXPECT_TRUE(SaveScreenshot(window, *folder, "payee_main_window.png"));
}

}  // namespace
}  // namespace kovo::payee
