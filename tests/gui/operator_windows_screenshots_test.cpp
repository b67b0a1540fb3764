// Not a check: pictures of the operator windows for a developer to look at (the database kind,
// options with its SMS tab and preview, network configuration and the six master-data
// windows), written when KOVO_SCREENSHOT_DIR names a folder (scripts/screenshot runs it under
// Xvfb against the private database). Skipped otherwise.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTabWidget>
#include <optional>
#include <string>

#include "admin/database_kind/database_kind_window.h"
#include "admin/master_data/record_window.h"
#include "admin/network/network_config_window.h"
#include "admin/options/option_window.h"
#include "admin/options/sms_preview_window.h"
#include "platform/text.h"
#include "tests/support/recording_log.h"
#include "tests/support/screenshots.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_database.h"

namespace kovo::admin {
namespace {

TEST(OperatorWindowScreenshots, EveryOperatorWindow) {
  const std::optional<QDir> target = ScreenshotFolder();
  if (!target) GTEST_SKIP() << "KOVO_SCREENSHOT_DIR is not set";
  const QDir& folder = *target;

  // Builds its own QApplication instead of the shared test one. Qt needs argc and argv to stay
  // valid for the application's whole life, which these locals do.
  int argc = 1;
  char name[] = "operator_windows_screenshots";
  char* argv[] = {name, nullptr};
  QApplication application(argc, argv);

  TestDatabase database;
  TestConfigFolder home;
  // The same path is passed below to the database kind window and to the option windows.
  home.writeConfig("[DATABASE]\r\nKIND=0\r\n[OPTION]\r\nCLIENT_NOTI_TIME=5\r\n");
  ScriptedDialogs dialogs;
  ScopedDialogs useDialogs(dialogs);
  // Sample rows go in through the test database's own connection; the windows read them through
  // server.Mydb1(), which connects with the same settings.
  db::Connection& sample = database.connection();
  sample.exec(
      "INSERT INTO config VALUES ('211.43.10.20', 'KOVO000001', '20043', '20044', '083000', "
      "'180000', 'KOVO', '20240305', 'QX2', '192.168.0.10', '20001')");
  // The Korean names are appended as _cp949 strings between the plain SQL pieces.
  sample.exec("INSERT INTO allbank VALUES ('20', '" + "우리은행"_cp949 + "'), ('04', '" +
              "국민은행"_cp949 + "'), ('11', '" + "농협"_cp949 + "'), ('88', '" + "신한은행"_cp949 +
              "')");
  sample.exec("INSERT INTO error VALUES ('20', 'E101', '" + "계좌번호 오류"_cp949 +
              "'), ('04', 'A12', '" + "잔액부족"_cp949 + "')");
  sample.exec("INSERT INTO authority VALUES ('1', '" + "일반사용자"_cp949 + "'), ('3', '" +
              "관리자"_cp949 + "')");
  sample.exec(
      "INSERT INTO users VALUES ('ADMIN', 'SECRET', '3', 'KIM', '20240301'), ('CLERK', 'PW', '1', "
      "'LEE', '20240302')");
  sample.exec("INSERT INTO bank VALUES ('20', '1002123456789', '" + "우리은행"_cp949 +
              "', 'FIRM0001', '1', '20240301', 'KOVO', '1234', '', 'N', 'RCV0000020'), ('04', "
              "'12345678901234', '" +
              "국민은행"_cp949 +
              "', 'FIRM0002', '0', '20240301', 'KOVO', '5678', '', 'Y', 'RCV0000004')");
  // Two security card entries, both for bank '04'.
  sample.exec("INSERT INTO secucard VALUES ('04', 1, '1111'), ('04', 2, '2222')");
  sample.exec("INSERT INTO daesang VALUES ('" + "홍길동"_cp949 +
              "', '1002987654321', '20', "
              "'8001011234567', '010', '1234', '5678')");
  sample.exec(
      "INSERT INTO opt VALUES ('SR_MODE', 1, '0'), ('EXT_MODE', 1, '/opt/kovo/receive'), "
      "('PASS_CHK', 90, ''), ('VACCT_MODE', 1, '')");

  // A separate server database whose Mydb1 is pointed at the test database and connected before
  // any window is built.
  database::ServerDatabase server;
  server.Mydb1().setSettings(database.settings());
  server.Mydb1().connect();
  // Values the option windows show, set before either option window is built.
  SharedSettings settings;
  settings.gbCLIENT_NOTI_TIME = 5;
  settings.gbSEND_SOCK_TIME = 400;
  settings.gbVACCT_RESP_RECVER = "(주)코보"_cp949;
  settings.gbVACCT_RESP_CANCEL = true;
  settings.gbVACCT_RESP_CODE = "0000";
  settings.gbSMS_AUTO_SU_SUCCESS = true;
  settings.gbSMS_SU_WORKER = "0212345678";
  RecordingLog log;

  Tfrm_DatabaseSelect kind(home.configIniPath());
  EXPECT_TRUE(SaveScreenshot(kind, folder, "database_kind.png"));
  // Hidden after its picture, like the preview and the network window below.
  kind.hide();

  OptionWindowContext options{server, settings, log, home.configIniPath(), {}, {}};
  {
    // The first option window is built while gbSmsID is still unset; its third page is saved as
    // the covered SMS picture.
    Tkv_option_frm window(options);
    EXPECT_TRUE(SaveScreenshot(window, folder, "options_general.png"));
    window.page_Option->setCurrentIndex(1);
    EXPECT_TRUE(SaveScreenshot(window, folder, "options_virtual_account.png"));
    window.page_Option->setCurrentIndex(2);
    EXPECT_TRUE(SaveScreenshot(window, folder, "options_sms_covered.png"));
  }
  // Set between the two option windows, so only the second one sees an SMS id.
  settings.gbSmsID = "SMS0001";
  {
    Tkv_option_frm window(options);
    // Shown before its page changes; the first window was not shown here.
    window.show();
    window.page_Option->setCurrentIndex(2);
    EXPECT_TRUE(SaveScreenshot(window, folder, "options_sms.png"));
  }
  OptionControls typed;
  // Only the SMS phone is filled in the controls handed to the preview text.
  typed.ed_sms_Su_Phone = "0212345678";
  TFrm_Preview preview(SmsPreviewText(1000, typed));
  EXPECT_TRUE(SaveScreenshot(preview, folder, "sms_preview.png"));
  preview.hide();

  Tfrm_AppCfg network({server, log});
  EXPECT_TRUE(SaveScreenshot(network, folder, "network_config.png"));
  network.hide();

  // Each master table is paired with the file its picture goes to.
  const std::pair<MasterTable, const char*> windows[] = {
      {MasterTable::kPayees, "payees.png"},
      {MasterTable::kBankCodes, "bank_codes.png"},
      {MasterTable::kFailureCodes, "failure_codes.png"},
      {MasterTable::kUsers, "users.png"},
      {MasterTable::kTradingBanks, "trading_banks.png"},
      {MasterTable::kSecurityCards, "security_cards.png"},
  };
  for (const auto& [table, file] : windows) {
    // A new window is built for each table and destroyed at the end of each pass.
    RecordWindow window(MasterTableDescription(table), {server, log});
    // The trading banks window is put into editing before its picture.
    if (table == MasterTable::kTradingBanks) window.EditClick();
    EXPECT_TRUE(SaveScreenshot(window, folder, file));
  }
}

}  // namespace
}  // namespace kovo::admin
