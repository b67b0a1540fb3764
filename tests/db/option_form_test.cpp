// The options window's logic against a database: what it loads, the checks of a save and their
// texts in order, what a save writes into table opt, config.ini and the shared variables, and
// that a refused or failed save leaves nothing half-saved.

#include "admin/options/option_form.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ini.h"
#include "platform/text.h"
#include "server/core/options.h"
#include "tests/support/operator_form_fixture.h"
#include "tests/support/session_cutting_relay.h"
#include "tests/support/test_database.h"

namespace kovo::admin {
namespace {

using SaveResult = OptionForm::SaveResult;

const std::string kSaved = "선택하신 옵션 설정이 저장 되었습니다.";
const std::string kFailed = "정상처리 되지 않았습니다.";
const std::string kUnder300 =
    "건당송신시간은 300 밀리초 이상으로 지정해야 합니다.\r\n확인후 저장하세요.";
const std::string kNoPath = "실행 파일의 경로를 설정하시기 바랍니다.";
const std::string kCodeOf4 = "응답코드는 반드시 4자리 코드를 사용하세요!!";
const std::string kPassCycleTooLong =
    kFailed + "\r\n패스워드 사용기한 : 3바이트 이하로 입력하세요.";
const std::string kPassCycleNotDigits = kFailed + "\r\n패스워드 사용기한 : 숫자만 입력하세요.";

class OptionFormTest : public OperatorFormFixture {
 protected:
  void SetUp() override {
    // Every option row an installation holds, as start-up leaves them.
    Exec(
        "INSERT INTO opt (id, value, contents) VALUES ('SR_MODE', 0, '0'), ('EXT_MODE', 0, ''), "
        "('AUTO_MODE', 0, ''), ('PASS_CHK', 90, ''), ('VACCT_MODE', 0, ''), "
        "('VACCT_RESP_RECVER', 0, ''), ('VACCT_RESP_CANCEL', 0, ''), ('VACCT_RESP_CODE', 0, ''), "
        "('SMS_AUTO_SU_SUCCESS', 0, ''), ('SMS_AUTO_SU_ERR', 0, ''), "
        "('SMS_AUTO_JI_SUCCESS', 0, ''), ('SMS_AUTO_JI_ERR', 0, ''), ('SMS_AUTO_TA_ERR', 0, ''), "
        "('SMS_SU_WORKER', 0, ''), ('SMS_JI_WORKER', 0, ''), ('SMS_TA_WORKER', 0, '')");
    folder_.writeConfig("[OPTION]\r\nCLIENT_NOTI_TIME=0\r\nSEND_SOCK_TIME=400\r\n");
    StartUp();
  }

  // What start-up reads into the shared variables.
  void StartUp() {
    ReadOptionsAtStartup(server_, settings_, log_);
    ReadOptionSection(IniFile(folder_.configIniPath()), settings_, log_);
  }

  std::vector<std::string> Opt() {
    return QueryRows(db_.connection(), "SELECT id, value, contents FROM opt ORDER BY id");
  }
  std::string Row(const std::string& id) {
    const std::vector<std::string> rows = QueryRows(
        db_.connection(), "SELECT value, contents FROM opt WHERE BINARY id = '" + id + "'");
    return rows.empty() ? "(none)" : rows.front();
  }

  OptionForm Form() {
    OptionForm form({server_, settings_, log_, folder_.configIniPath(),
                     [this] { ++notiTimeApplied_; },
                     [this](int minutes) { autoMinutes_ = minutes; }});
    form.FormCreate();
    return form;
  }

  SharedSettings settings_;
  TestConfigFolder folder_;
  int notiTimeApplied_ = 0;
  std::optional<int> autoMinutes_;
};

TEST_F(OptionFormTest, LoadsTheControlsFromTheSharedVariablesAndTheOptionRows) {
  Exec("UPDATE opt SET value = 1, contents = 'C:\\\\prog\\\\run.exe' WHERE id = 'EXT_MODE'");
  Exec("UPDATE opt SET value = 1, contents = '1' WHERE id = 'SR_MODE'");
  Exec("UPDATE opt SET value = 1, contents = '30' WHERE id = 'AUTO_MODE'");
  Exec("UPDATE opt SET value = 1 WHERE id = 'VACCT_MODE'");
  settings_.gbCLIENT_NOTI_TIME = 7;
  settings_.gbSEND_SOCK_TIME = 450;
  settings_.gbSMS_AUTO_JI_SUCCESS = true;
  settings_.gbSMS_TA_WORKER = "0212345678";
  settings_.gbVACCT_RESP_RECVER = "홍길동"_cp949;
  // The opened window refreshes these three from the table.
  settings_.gbSR_MODE = 0;
  settings_.gbEXT_MODE = 0;
  settings_.gbExtPath.clear();

  const OptionForm form = Form();
  const OptionControls& c = form.controls();
  EXPECT_TRUE(c.chk_srmode);
  EXPECT_TRUE(c.chk_UserConn);
  EXPECT_TRUE(c.chk_extmode);
  EXPECT_TRUE(c.pathEnabled);
  EXPECT_EQ(c.edt_path, "C:\\prog\\run.exe");
  EXPECT_TRUE(c.chk_automode);
  EXPECT_TRUE(c.timeEnabled);
  EXPECT_EQ(c.spnedt_time, 30);
  EXPECT_EQ(c.ed_passCycle, "90");
  EXPECT_EQ(c.spe_NotiTime, 7);
  EXPECT_EQ(c.ed_SendSockTime, "450");
  EXPECT_TRUE(c.chk_sms_Ji_Success);
  EXPECT_FALSE(c.chk_sms_Su_Success);
  EXPECT_EQ(c.ed_sms_Ta_phone, "0212345678");
  EXPECT_EQ(c.ed_VACCT_InAcctName, "홍길동"_cp949);
  EXPECT_FALSE(c.chk_VACCT_Response_cancel);
  EXPECT_TRUE(c.cancelCodeEnabled);  // VACCT_MODE 1
  EXPECT_EQ(settings_.gbSR_MODE, 1);
  EXPECT_EQ(settings_.gbEXT_MODE, 1);
  EXPECT_EQ(settings_.gbExtPath, "C:\\prog\\run.exe");
  EXPECT_TRUE(dialogs_.texts().empty());
}

// Each refused value shows its text and writes nothing, whichever value the checks meet first.
TEST_F(OptionFormTest, ChecksEveryValueBeforeWritingAnything) {
  struct Case {
    const char* name;
    std::function<void(OptionForm&)> change;
    std::vector<std::string> texts;
    SaveResult result;
  };
  const Case cases[] = {
      {"interval 299",
       [](OptionForm& f) { f.controls().ed_SendSockTime = "299"; },
       {kUnder300},
       SaveResult::kRefused},
      {"interval 300",
       [](OptionForm& f) { f.controls().ed_SendSockTime = "300"; },
       {kSaved},
       SaveResult::kSaved},
      {"empty interval",
       [](OptionForm& f) { f.controls().ed_SendSockTime = ""; },
       {kFailed},
       SaveResult::kRefused},
      {"empty password validity",
       [](OptionForm& f) { f.controls().ed_passCycle = ""; },
       {kPassCycleNotDigits},
       SaveResult::kRefused},
      {"password validity not digits",
       [](OptionForm& f) { f.controls().ed_passCycle = "9 9"; },
       {kPassCycleNotDigits},
       SaveResult::kRefused},
      {"cancel code of 3",
       [](OptionForm& f) {
         f.SetVacctCancel(true);
         f.controls().ed_Cancel_Code = "123";
       },
       {kCodeOf4},
       SaveResult::kRefused},
      // The reminder does not stop a save; the code that follows it does.
      {"blank path, then a short code",
       [](OptionForm& f) {
         f.controls().chk_srmode = true;
         f.SetExtMode(true);
         f.controls().edt_path = "  ";
         f.SetVacctCancel(true);
         f.controls().ed_Cancel_Code = "12";
       },
       {kNoPath, kCodeOf4},
       SaveResult::kRefused},
      {"299 before the short code",
       [](OptionForm& f) {
         f.controls().ed_SendSockTime = "299";
         f.SetVacctCancel(true);
       },
       {kUnder300},
       SaveResult::kRefused},
      {"blank path alone",
       [](OptionForm& f) { f.SetExtMode(true); },
       {kNoPath, kSaved},
       SaveResult::kSaved},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs_.clear();
    const std::vector<std::string> before = Opt();
    const SharedSettings settingsBefore = settings_;
    OptionForm form = Form();
    c.change(form);

    EXPECT_EQ(form.btn_saveClick(), c.result);

    EXPECT_EQ(Texts(), c.texts);
    if (c.result == SaveResult::kRefused) {
      EXPECT_EQ(Opt(), before);
      EXPECT_EQ(settings_.gbSR_MODE, settingsBefore.gbSR_MODE);
      EXPECT_EQ(settings_.gbEXT_MODE, settingsBefore.gbEXT_MODE);
    }
  }
}

// A stored value the save cannot take fails every save where the save writes it or the
// operator can see and mend it: the box names the field and the log the control, and nothing
// is written. A reply number behind the covered SMS tab, which the save leaves alone, blocks
// nothing.
TEST_F(OptionFormTest, AStoredValueIsCheckedWhereItIsWrittenOrShownAndNamedWhenRefused) {
  struct Case {
    const char* name;
    std::string change;
    bool smsId;
    const char* control;  // null: saved
    std::string text;
  };
  const Case cases[] = {
      {"name of 21 bytes",
       "UPDATE opt SET contents = '" + "가나다라마바사아자차"_cp949 +
           "A' WHERE id = 'VACCT_RESP_RECVER'",
       false, "ed_VACCT_InAcctName",
       kFailed + "\r\n수취인 조회시 응답전문의 입금계좌 성명 : 20바이트 이하로 입력하세요."},
      {"phone of 16 bytes, shown",
       "UPDATE opt SET contents = '0101234567890123' WHERE id = 'SMS_JI_WORKER'", true,
       "ed_sms_ji_Phone", kFailed + "\r\n지급이체결과 회신번호 : 15바이트 이하로 입력하세요."},
      {"phone of 16 bytes, covered",
       "UPDATE opt SET contents = '0101234567890123' WHERE id = 'SMS_SU_WORKER'", false, nullptr,
       kSaved},
      {"password validity 1000", "UPDATE opt SET value = 1000 WHERE id = 'PASS_CHK'", false,
       "ed_passCycle", kPassCycleTooLong},
      {"password validity -5", "UPDATE opt SET value = -5 WHERE id = 'PASS_CHK'", false,
       "ed_passCycle", kPassCycleNotDigits},
      {"password validity NULL", "UPDATE opt SET value = NULL WHERE id = 'PASS_CHK'", false,
       "ed_passCycle", kPassCycleNotDigits},
  };
  Exec("CREATE TABLE opt_seeded AS SELECT * FROM opt");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Exec("DELETE FROM opt");
    Exec("INSERT INTO opt SELECT * FROM opt_seeded");
    Exec(c.change);
    StartUp();
    settings_.gbSmsID = c.smsId ? "SMS01" : "";
    const std::vector<std::string> before = Opt();
    OptionForm form = Form();
    form.controls().chk_srmode = true;
    dialogs_.clear();
    log_.clear();

    EXPECT_EQ(form.btn_saveClick(), c.control ? SaveResult::kRefused : SaveResult::kSaved);

    EXPECT_EQ(Texts(), std::vector<std::string>{c.text});
    if (c.control != nullptr) {
      EXPECT_EQ(log_.lines().size(), 1u);
      for (const std::string& line : log_.lines()) {
        EXPECT_NE(line.find(std::string(c.control) + " holds"), std::string::npos) << line;
      }
      EXPECT_EQ(Opt(), before);
      EXPECT_EQ(settings_.gbSR_MODE, 0);
    } else {
      EXPECT_TRUE(log_.lines().empty());
      EXPECT_EQ(Row("SR_MODE"), "1|0");
      EXPECT_EQ(Row("SMS_SU_WORKER"), "0|0101234567890123");  // left as it was
    }
  }
}

TEST_F(OptionFormTest, SavesTheRowsAsTypedAndTheSharedVariablesAtOnce) {
  // A switch whose row and variable disagree: a save that leaves the box alone leaves the row.
  Exec("UPDATE opt SET value = 1 WHERE id = 'SMS_AUTO_SU_ERR'");
  settings_.gbSmsID = "SMS01";  // the SMS settings shown
  OptionForm form = Form();
  OptionControls& c = form.controls();
  c.chk_srmode = true;
  form.SetExtMode(true);
  c.edt_path = "C:\\prog\\it's.exe";
  c.ed_passCycle = "30";
  c.chk_sms_Ta_Err = true;
  c.ed_sms_Su_Phone = " 0101234567 ";
  c.ed_VACCT_InAcctName = "(주)코보'상사"_cp949;
  form.SetVacctCancel(true);
  c.ed_Cancel_Code = "A1'2";

  EXPECT_EQ(form.btn_saveClick(), SaveResult::kSaved);

  EXPECT_EQ(Texts(), std::vector<std::string>{kSaved});
  EXPECT_EQ(Row("SR_MODE"), "1|0");
  EXPECT_EQ(Row("EXT_MODE"), "1|C:\\prog\\it's.exe");
  EXPECT_EQ(Row("PASS_CHK"), "30|");
  EXPECT_EQ(Row("SMS_AUTO_TA_ERR"), "1|");
  EXPECT_EQ(Row("SMS_AUTO_SU_ERR"), "1|");
  EXPECT_EQ(Row("SMS_SU_WORKER"), "0|0101234567");
  EXPECT_EQ(Row("VACCT_RESP_RECVER"), "0|" + "(주)코보'상사"_cp949);
  EXPECT_EQ(Row("VACCT_MODE"), "1|");
  EXPECT_EQ(Row("VACCT_RESP_CANCEL"), "1|");
  EXPECT_EQ(Row("VACCT_RESP_CODE"), "0|A1'2");
  EXPECT_EQ(settings_.gbSR_MODE, 1);
  EXPECT_EQ(settings_.gbEXT_MODE, 1);
  EXPECT_EQ(settings_.gbExtPath, "C:\\prog\\it's.exe");
  EXPECT_TRUE(settings_.gbSMS_AUTO_TA_ERR);
  EXPECT_FALSE(settings_.gbSMS_AUTO_SU_ERR);
  EXPECT_EQ(settings_.gbSMS_SU_WORKER, "0101234567");
  EXPECT_EQ(settings_.gbVACCT_RESP_RECVER, "(주)코보'상사"_cp949);
  EXPECT_TRUE(settings_.gbVACCT_RESP_CANCEL);
  EXPECT_EQ(settings_.gbVACCT_RESP_CODE, "A1'2");
  EXPECT_EQ(autoMinutes_, 0);  // the automatic-send timer follows AUTO_MODE: off

  // The next start reads what the window wrote.
  SharedSettings restarted;
  ReadOptionsAtStartup(server_, restarted, log_);
  EXPECT_EQ(restarted.gbExtPath, settings_.gbExtPath);
  EXPECT_EQ(restarted.gbVACCT_RESP_CODE, "A1'2");
  EXPECT_TRUE(restarted.gbSMS_AUTO_TA_ERR);
}

TEST_F(OptionFormTest, TurningTheCancelAnswerOffClearsItsStoredCode) {
  Exec("UPDATE opt SET value = 1 WHERE id IN ('VACCT_MODE', 'VACCT_RESP_CANCEL')");
  Exec("UPDATE opt SET contents = 'A123' WHERE id = 'VACCT_RESP_CODE'");
  StartUp();
  OptionForm form = Form();
  ASSERT_TRUE(form.controls().cancelCodeEnabled);
  ASSERT_EQ(form.controls().ed_Cancel_Code, "A123");

  form.SetVacctCancel(false);
  EXPECT_FALSE(form.controls().cancelCodeEnabled);
  EXPECT_EQ(form.controls().ed_Cancel_Code, "");
  EXPECT_EQ(form.btn_saveClick(), SaveResult::kSaved);

  EXPECT_EQ(Row("VACCT_MODE"), "0|");
  EXPECT_EQ(Row("VACCT_RESP_CANCEL"), "0|");
  EXPECT_EQ(Row("VACCT_RESP_CODE"), "0|");
  EXPECT_FALSE(settings_.gbVACCT_RESP_CANCEL);
}

// Start-up never seeds VACCT_RESP_CODE (nor SR_MODE, EXT_MODE, AUTO_MODE, VACCT_MODE): a save
// inserts the rows it writes, so what the success text claims is what the next start reads.
TEST_F(OptionFormTest, AnOptionRowTheTableLacksIsInsertedWithTheSavedValue) {
  Exec("DELETE FROM opt WHERE id IN ('VACCT_RESP_CODE', 'EXT_MODE', 'AUTO_MODE')");
  OptionForm form = Form();
  form.SetVacctCancel(true);
  form.controls().ed_Cancel_Code = "B777";
  form.SetAutoMode(true);
  form.controls().spnedt_time = 20;

  EXPECT_EQ(form.btn_saveClick(), SaveResult::kSaved);

  EXPECT_EQ(Row("VACCT_RESP_CODE"), "0|B777");
  EXPECT_EQ(Row("EXT_MODE"), "0|");
  EXPECT_EQ(Row("AUTO_MODE"), "1|20");
  EXPECT_EQ(autoMinutes_, 20);
  SharedSettings restarted;
  ReadOptionsAtStartup(server_, restarted, log_);
  EXPECT_EQ(restarted.gbVACCT_RESP_CODE, "B777");
}

TEST_F(OptionFormTest, ADatabaseErrorRollsEveryRowBackAndReportsNoSuccess) {
  // A reply number longer than the column can hold fails after the first rows are written.
  Exec("ALTER TABLE opt MODIFY contents VARCHAR(8)");
  settings_.gbSmsID = "SMS01";
  const std::vector<std::string> before = Opt();
  OptionForm form = Form();
  form.controls().chk_srmode = true;
  form.controls().ed_passCycle = "45";
  form.controls().ed_sms_Su_Phone = "010123456789";
  form.controls().spe_NotiTime = 5;
  log_.clear();

  EXPECT_EQ(form.btn_saveClick(), SaveResult::kFailed);

  EXPECT_EQ(Texts(), std::vector<std::string>{kFailed});
  EXPECT_EQ(Opt(), before);
  EXPECT_EQ(settings_.gbSR_MODE, 0);
  EXPECT_EQ(settings_.gbSMS_SU_WORKER, "");
  EXPECT_EQ(settings_.gbCLIENT_NOTI_TIME, 0);
  EXPECT_EQ(notiTimeApplied_, 0);
  EXPECT_EQ(IniFile(folder_.configIniPath()).readString("OPTION", "CLIENT_NOTI_TIME", ""), "0");
  ASSERT_EQ(log_.lines().size(), 1u);
  EXPECT_NE(log_.lines()[0].find("Option write failed"), std::string::npos);
}

// The database drops the save's session between two of its statements: the rows written
// before are rolled back with it, so none of the rest may be written in a new session, nor the
// save reported done.
TEST_F(OptionFormTest, ASessionLostBetweenTwoRowsFailsTheWholeSave) {
  SessionCuttingRelay relay(db_.settings(), "UPDATE opt set Value");
  server_.Mydb1().disconnect();
  server_.Mydb1().setSettings(relay.settings());
  server_.Mydb1().connect();
  settings_.gbSmsID = "SMS01";
  const std::vector<std::string> before = Opt();
  OptionForm form = Form();
  form.controls().chk_srmode = true;      // written before the cut
  form.controls().ed_passCycle = "45";    // the statement cut
  form.controls().chk_sms_Ta_Err = true;  // and two written after it
  form.controls().ed_sms_Su_Phone = "0101234567";
  log_.clear();

  EXPECT_EQ(form.btn_saveClick(), SaveResult::kFailed);

  EXPECT_TRUE(relay.cut());
  EXPECT_EQ(Texts(), std::vector<std::string>{kFailed});
  EXPECT_EQ(Opt(), before);
  EXPECT_EQ(settings_.gbSR_MODE, 0);
  EXPECT_FALSE(settings_.gbSMS_AUTO_TA_ERR);
  EXPECT_EQ(settings_.gbSMS_SU_WORKER, "");
  ASSERT_EQ(log_.lines().size(), 1u);
  EXPECT_NE(log_.lines()[0].find("Option write failed"), std::string::npos) << log_.lines()[0];
  // The server's own connection still works.
  EXPECT_NO_THROW(server_.Mydb1().exec("SELECT 1"));
}

TEST_F(OptionFormTest, TheTwoIntervalsGoToConfigIniWhenTheyChange) {
  OptionForm form = Form();
  form.controls().spe_NotiTime = 5;
  form.controls().ed_SendSockTime = "1500";
  EXPECT_EQ(form.btn_saveClick(), SaveResult::kSaved);
  const IniFile config(folder_.configIniPath());
  EXPECT_EQ(config.readString("OPTION", "CLIENT_NOTI_TIME", ""), "5");
  EXPECT_EQ(config.readString("OPTION", "SEND_SOCK_TIME", ""), "1500");
  EXPECT_EQ(settings_.gbCLIENT_NOTI_TIME, 5);
  EXPECT_EQ(settings_.gbSEND_SOCK_TIME, 1500);
  EXPECT_EQ(notiTimeApplied_, 1);

  // Without config.ini the save creates it: what the success text claims runs at once and is
  // read at the next start.
  std::filesystem::remove(folder_.configIniPath());
  OptionForm again = Form();
  again.controls().spe_NotiTime = 9;
  again.controls().ed_SendSockTime = "900";
  again.controls().chk_srmode = true;
  dialogs_.clear();
  EXPECT_EQ(again.btn_saveClick(), SaveResult::kSaved);
  EXPECT_EQ(Texts(), std::vector<std::string>{kSaved});
  EXPECT_EQ(settings_.gbCLIENT_NOTI_TIME, 9);
  EXPECT_EQ(settings_.gbSEND_SOCK_TIME, 900);
  EXPECT_EQ(notiTimeApplied_, 2);
  EXPECT_EQ(settings_.gbSR_MODE, 1);
  SharedSettings restarted;
  ReadOptionSection(IniFile(folder_.configIniPath()), restarted, log_);
  EXPECT_EQ(restarted.gbCLIENT_NOTI_TIME, 9);
  EXPECT_EQ(restarted.gbSEND_SOCK_TIME, 900);
}

TEST_F(OptionFormTest, AConfigIniThatCannotBeWrittenIsReportedInsteadOfTheSuccessText) {
  // A file that exists and reads, in a place no one may create files.
  std::filesystem::remove(folder_.configIniPath());
  std::filesystem::create_symlink("/proc/version", folder_.configIniPath());
  OptionForm form = Form();
  form.controls().ed_SendSockTime = "800";

  EXPECT_EQ(form.btn_saveClick(), SaveResult::kFailed);

  EXPECT_EQ(Texts(), std::vector<std::string>{kFailed});
  EXPECT_EQ(settings_.gbSEND_SOCK_TIME, 400);
}

// While covered, the SMS settings are left as they are by a save, whatever the controls hold.
TEST_F(OptionFormTest, TheSmsSettingsShowAndSaveOnlyWhileAnSmsIdIsHeld) {
  for (const std::string smsId : {"", "SMS0001"}) {
    SCOPED_TRACE(smsId);
    Exec("UPDATE opt SET value = 0, contents = '' WHERE id LIKE 'SMS%'");
    settings_.gbSMS_AUTO_TA_ERR = false;
    settings_.gbSMS_TA_WORKER.clear();
    settings_.gbSmsID = smsId;
    OptionForm form = Form();
    EXPECT_EQ(form.SmsSettingsVisible(), !smsId.empty());
    form.controls().chk_sms_Ta_Err = true;
    form.controls().ed_sms_Ta_phone = "0212345678";

    EXPECT_EQ(form.btn_saveClick(), SaveResult::kSaved);

    EXPECT_EQ(Row("SMS_AUTO_TA_ERR"), smsId.empty() ? "0|" : "1|");
    EXPECT_EQ(Row("SMS_TA_WORKER"), smsId.empty() ? "0|" : "0|0212345678");
    EXPECT_EQ(settings_.gbSMS_AUTO_TA_ERR, !smsId.empty());
  }
}

TEST(SmsPreviewTest, SampleTextPaddedTo80BytesThenTheReplyNumberAsTyped) {
  OptionControls controls;
  controls.ed_sms_Su_Phone = "0101112222";
  controls.ed_sms_ji_Phone = "0203334444";
  controls.ed_sms_Ta_phone = "";
  const std::pair<int, std::pair<std::string, std::string>> cases[] = {
      {1000, {"[회사명]\r\n차누리님국민은행계좌에서 100,000원정상출금♥감사♥", "0101112222"}},
      {1001, {"[회사명]\r\n차누리님국민은행계좌에서잔액부족으로출금실패함", "0101112222"}},
      {1002, {"[회사명]\r\n차누리님국민은행으로 100,000원송금♥타행불능시재통지♥", "0203334444"}},
      {1003, {"[회사명]\r\n차누리님한미은행계좌로의타행이체가안됨", ""}},
  };
  for (const auto& [tag, expected] : cases) {
    SCOPED_TRACE(tag);
    const std::string sample = text::toCp949(expected.first);
    ASSERT_LT(sample.size(), 80u);
    EXPECT_EQ(SmsPreviewText(tag, controls),
              sample + std::string(80 - sample.size(), ' ') + "\r\n" + expected.second);
  }
  EXPECT_EQ(SmsPreviewText(999, controls), "");
}

}  // namespace
}  // namespace kovo::admin
