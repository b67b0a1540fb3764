#include "admin/options/option_form.h"

#include <algorithm>
#include <array>
#include <exception>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "admin/forms/save_failure.h"
#include "admin/records/own_transaction.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "platform/text.h"
#include "server/protocol/whole_number.h"

namespace kovo::admin {
namespace {

// The rows the window loads from table opt; other ids are skipped.
enum class TextHeader { AUTO_MODE, EXT_MODE, SR_MODE, PASS_CHK, VACCT_MODE };
constexpr std::array<std::pair<std::string_view, TextHeader>, 5> kTextHeaders = {{
    {"AUTO_MODE", TextHeader::AUTO_MODE},
    {"EXT_MODE", TextHeader::EXT_MODE},
    {"SR_MODE", TextHeader::SR_MODE},
    {"PASS_CHK", TextHeader::PASS_CHK},
    {"VACCT_MODE", TextHeader::VACCT_MODE},
}};

struct SmsSwitchOption {
  std::string_view id;
  bool OptionControls::*control;
  bool SharedSettings::*shared;
};
constexpr std::array<SmsSwitchOption, 5> kSmsSwitches = {{
    {"SMS_AUTO_SU_SUCCESS", &OptionControls::chk_sms_Su_Success,
     &SharedSettings::gbSMS_AUTO_SU_SUCCESS},
    {"SMS_AUTO_SU_ERR", &OptionControls::chk_sms_Su_Err, &SharedSettings::gbSMS_AUTO_SU_ERR},
    {"SMS_AUTO_JI_SUCCESS", &OptionControls::chk_sms_Ji_Success,
     &SharedSettings::gbSMS_AUTO_JI_SUCCESS},
    {"SMS_AUTO_JI_ERR", &OptionControls::chk_sms_Ji_Err, &SharedSettings::gbSMS_AUTO_JI_ERR},
    {"SMS_AUTO_TA_ERR", &OptionControls::chk_sms_Ta_Err, &SharedSettings::gbSMS_AUTO_TA_ERR},
}};

struct SmsPhoneOption {
  std::string_view id;
  std::string OptionControls::*control;
  std::string SharedSettings::*shared;
};
constexpr std::array<SmsPhoneOption, 3> kSmsPhones = {{
    {"SMS_SU_WORKER", &OptionControls::ed_sms_Su_Phone, &SharedSettings::gbSMS_SU_WORKER},
    {"SMS_JI_WORKER", &OptionControls::ed_sms_ji_Phone, &SharedSettings::gbSMS_JI_WORKER},
    {"SMS_TA_WORKER", &OptionControls::ed_sms_Ta_phone, &SharedSettings::gbSMS_TA_WORKER},
}};

struct PreviewSample {
  int tag;
  std::string_view text;  // UTF-8
  std::string OptionControls::*phone;
};
constexpr std::array<PreviewSample, 4> kPreviewSamples = {{
    {1000, "[회사명]\r\n차누리님국민은행계좌에서 100,000원정상출금♥감사♥",
     &OptionControls::ed_sms_Su_Phone},
    {1001, "[회사명]\r\n차누리님국민은행계좌에서잔액부족으로출금실패함",
     &OptionControls::ed_sms_Su_Phone},
    {1002, "[회사명]\r\n차누리님국민은행으로 100,000원송금♥타행불능시재통지♥",
     &OptionControls::ed_sms_ji_Phone},
    {1003, "[회사명]\r\n차누리님한미은행계좌로의타행이체가안됨", &OptionControls::ed_sms_Ta_phone},
}};
constexpr std::size_t kPreviewWidth = 80;

std::optional<TextHeader> FindTextHeader(std::string_view id) {
  for (const auto& [name, header] : kTextHeaders) {
    if (text::equalsIgnoringAsciiCase(id, name)) return header;
  }
  return std::nullopt;
}

// Blanks and control characters at both ends go; cp949 bytes stay.
std::string Trim(std::string_view text) {
  auto isSpace = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return std::string(text);
}

std::string Flag(bool on) { return on ? "1" : "0"; }

// The notice interval as the spin edit can show it.
int ShownNotiTime(int seconds) { return std::clamp(seconds, 0, OptionLimits::kNotiTimeMax); }

}  // namespace

// One option row the save writes: the statement, and what the row holds should it be missing.
struct OptionForm::OptionWrite {
  std::string id;
  std::string statement;
  std::string value;     // the row's value when it must be inserted
  std::string contents;  // and its contents
};

OptionForm::OptionForm(OptionWindowContext context) : context_(std::move(context)) {}

void OptionForm::FormCreate() {
  const SharedSettings& s = context_.settings;
  OptionControls& c = controls_;
  c.spe_NotiTime = ShownNotiTime(s.gbCLIENT_NOTI_TIME);
  for (const SmsSwitchOption& option : kSmsSwitches) c.*option.control = s.*option.shared;
  for (const SmsPhoneOption& option : kSmsPhones) c.*option.control = s.*option.shared;
  c.ed_SendSockTime = std::to_string(s.gbSEND_SOCK_TIME);
  c.ed_VACCT_InAcctName = s.gbVACCT_RESP_RECVER;
  c.chk_VACCT_Response_cancel = s.gbVACCT_RESP_CANCEL;
  c.ed_Cancel_Code = s.gbVACCT_RESP_CODE;
  c.cancelCodeEnabled = c.chk_VACCT_Response_cancel;

  SharedSettings& shared = context_.settings;
  db::Result rows = context_.database.Mydb1().query("select * from opt order by id");
  while (rows.next()) {
    const std::optional<TextHeader> header = FindTextHeader(rows.value("id"));
    if (!header) continue;
    const bool on = protocol::WholeNumberOr(rows.value("value"), 0) != 0;
    const std::string contents = rows.value("contents");
    switch (*header) {
      case TextHeader::AUTO_MODE:
        c.chk_automode = on;
        c.timeEnabled = on;
        if (on) {
          c.spnedt_time = static_cast<int>(std::clamp<std::int64_t>(
              protocol::WholeNumberOr(contents, c.spnedt_time), 0, OptionLimits::kAutoTimeMax));
        }
        break;
      case TextHeader::EXT_MODE:
        c.chk_extmode = on;
        c.pathEnabled = on;
        shared.gbEXT_MODE = on ? 1 : 0;
        if (on) {
          c.edt_path = contents;
          shared.gbExtPath = contents;
        }
        break;
      case TextHeader::SR_MODE:
        c.chk_srmode = on;
        shared.gbSR_MODE = on ? 1 : 0;
        c.chk_UserConn = contents == "1";
        break;
      case TextHeader::PASS_CHK:
        c.ed_passCycle = rows.value("value");
        break;
      case TextHeader::VACCT_MODE:
        c.cancelCodeEnabled = on;
        break;
    }
  }
}

void OptionForm::SetExtMode(bool on) {
  controls_.chk_extmode = on;
  controls_.pathEnabled = on;
  if (!on) controls_.edt_path.clear();
}

void OptionForm::SetVacctCancel(bool on) {
  controls_.chk_VACCT_Response_cancel = on;
  controls_.cancelCodeEnabled = on;
  if (!on) controls_.ed_Cancel_Code.clear();
}

void OptionForm::SetAutoMode(bool on) {
  controls_.chk_automode = on;
  controls_.timeEnabled = on;
  if (!on) controls_.spnedt_time = 10;
}

OptionForm::SaveResult OptionForm::btn_saveClick() {
  focusRequest_.clear();
  KeepCoveredSmsSettings();
  int sendSockTime = 0;
  if (!CheckValues(sendSockTime)) return SaveResult::kRefused;

  try {
    WriteRows();
  } catch (const db::Error& error) {
    ReportWriteFailure(context_.log, "Option", error.what());
    return SaveResult::kFailed;
  }
  ApplySharedVariables();
  if (!WriteOptionSection(sendSockTime)) return SaveResult::kFailed;
  dialogs().message("선택하신 옵션 설정이 저장 되었습니다."_cp949);
  return SaveResult::kSaved;
}

void OptionForm::KeepCoveredSmsSettings() {
  if (SmsSettingsVisible()) return;
  const SharedSettings& s = context_.settings;
  for (const SmsSwitchOption& option : kSmsSwitches) controls_.*option.control = s.*option.shared;
  for (const SmsPhoneOption& option : kSmsPhones) controls_.*option.control = s.*option.shared;
}

// Every check comes before the first statement, in the order the save meets them; a box shown
// while the rows are being written would let socket events run statements in between.
bool OptionForm::CheckValues(int& sendSockTime) {
  const OptionControls& c = controls_;
  const std::optional<std::int64_t> interval = protocol::ParseWholeNumber(c.ed_SendSockTime);
  if (!interval || *interval > std::numeric_limits<int>::max()) {
    dialogs().message(SaveFailureText());
    return false;
  }
  if (*interval < OptionLimits::kMinSendSockTime) {
    dialogs().message(
        "건당송신시간은 300 밀리초 이상으로 지정해야 합니다.\r\n확인후 저장하세요."_cp949);
    return false;
  }
  sendSockTime = static_cast<int>(*interval);
  if (c.chk_extmode && Trim(c.edt_path).empty()) {
    // A reminder only: the row is written with an empty path.
    dialogs().message("실행 파일의 경로를 설정하시기 바랍니다."_cp949);
    focusRequest_ = "edt_path";
  }
  if (c.chk_VACCT_Response_cancel && c.ed_Cancel_Code.size() != OptionLimits::kCancelCode) {
    dialogs().message("응답코드는 반드시 4자리 코드를 사용하세요!!"_cp949);
    return false;
  }
  // A value the save refuses fails it where the save writes it or the operator can see and
  // mend it: a phone behind the covered SMS tab, which the save leaves alone, blocks nothing. A
  // stored value can be longer than its entry takes, or a password validity no number; the box
  // names the field, as nothing on the screen says which one, and the log the control.
  const bool phonesChecked = SmsSettingsVisible();
  struct Width {
    bool checked;
    const std::string* value;
    std::size_t maxBytes;
    bool digitsOnly;  // held without quotes by its statement
    std::string_view control;
    std::string_view caption;  // UTF-8
  };
  const Width widths[] = {
      {c.chk_extmode, &c.edt_path, OptionLimits::kPath, false, "edt_path", "외부프로그램"},
      {true, &c.ed_VACCT_InAcctName, OptionLimits::kVacctName, false, "ed_VACCT_InAcctName",
       "수취인 조회시 응답전문의 입금계좌 성명"},
      {phonesChecked, &c.ed_sms_Su_Phone, OptionLimits::kPhone, false, "ed_sms_Su_Phone",
       "수납이체결과 회신번호"},
      {phonesChecked, &c.ed_sms_ji_Phone, OptionLimits::kPhone, false, "ed_sms_ji_Phone",
       "지급이체결과 회신번호"},
      {phonesChecked, &c.ed_sms_Ta_phone, OptionLimits::kPhone, false, "ed_sms_Ta_phone",
       "타행이체 회신번호"},
      {true, &c.ed_passCycle, OptionLimits::kPassCycle, true, "ed_passCycle", "패스워드 사용기한"}};
  for (const Width& width : widths) {
    if (!width.checked) continue;
    const std::string control(width.control);
    const std::string limit = std::to_string(width.maxBytes);
    std::string fault;
    std::string remedy;  // what the operator must type instead
    if (width.value->size() > width.maxBytes) {
      fault = "too long : " + control + " holds " + std::to_string(width.value->size()) +
              " bytes, at most " + limit;
      remedy = limit + "바이트 이하로 입력하세요."_cp949;
    } else if (width.digitsOnly && !db::isDigits(*width.value)) {
      fault = "not digits : " + control + " holds '" + *width.value + "'";
      remedy = "숫자만 입력하세요."_cp949;
    } else {
      continue;
    }
    context_.log.AddLog("Option value " + fault);
    dialogs().message(SaveFailureText() + "\r\n" + text::toCp949(width.caption) + " : " + remedy);
    return false;
  }
  return true;
}

std::vector<OptionForm::OptionWrite> OptionForm::Writes(const db::Connection& connection) const {
  const OptionControls& c = controls_;
  const SharedSettings& s = context_.settings;
  std::vector<OptionWrite> writes;

  writes.push_back({"SR_MODE",
                    " update opt set value = '" + Flag(c.chk_srmode) + "'  where id = 'SR_MODE'",
                    Flag(c.chk_srmode), Flag(c.chk_UserConn)});
  writes.push_back(
      {"SR_MODE", " update opt set contents = '" + Flag(c.chk_UserConn) + "'  where id = 'SR_MODE'",
       Flag(c.chk_srmode), Flag(c.chk_UserConn)});
  if (c.chk_extmode) {
    writes.push_back({"EXT_MODE",
                      " update opt set value = '1', contents = " + connection.quote(c.edt_path) +
                          " where id = 'EXT_MODE'",
                      "1", c.edt_path});
  } else {
    writes.push_back(
        {"EXT_MODE", " update opt set value = '0', contents = '' where id = 'EXT_MODE'", "0", ""});
  }
  writes.push_back({"VACCT_MODE",
                    " update opt set value = '" + Flag(c.chk_VACCT_Response_cancel) +
                        "'  where id = 'VACCT_MODE'",
                    Flag(c.chk_VACCT_Response_cancel), ""});
  if (c.chk_automode) {
    const std::string minutes = std::to_string(c.spnedt_time);
    writes.push_back(
        {"AUTO_MODE",
         " update opt set value = '1', contents = '" + minutes + "' where id = 'AUTO_MODE'", "1",
         minutes});
  } else {
    writes.push_back({"AUTO_MODE",
                      " update opt set value = '0', contents = '' where id = 'AUTO_MODE'", "0",
                      ""});
  }
  writes.push_back({"PASS_CHK",
                    " UPDATE opt set Value = " + c.ed_passCycle + " where id = 'PASS_CHK'",
                    c.ed_passCycle, ""});
  for (const SmsSwitchOption& option : kSmsSwitches) {
    if (c.*option.control == s.*option.shared) continue;
    const std::string id(option.id);
    writes.push_back(
        {id, " update opt set value = " + Flag(c.*option.control) + " where id = '" + id + "'",
         Flag(c.*option.control), ""});
  }
  for (const SmsPhoneOption& option : kSmsPhones) {
    if (c.*option.control == s.*option.shared) continue;
    const std::string id(option.id);
    const std::string phone = Trim(c.*option.control);
    writes.push_back(
        {id, " update opt set contents = " + connection.quote(phone) + " where id = '" + id + "'",
         "0", phone});
  }
  if (c.ed_VACCT_InAcctName != s.gbVACCT_RESP_RECVER) {
    writes.push_back({"VACCT_RESP_RECVER",
                      " update opt set contents = " + connection.quote(c.ed_VACCT_InAcctName) +
                          " where id = 'VACCT_RESP_RECVER' ",
                      "0", c.ed_VACCT_InAcctName});
  }
  if (c.chk_VACCT_Response_cancel != s.gbVACCT_RESP_CANCEL) {
    writes.push_back({"VACCT_RESP_CANCEL",
                      " update opt set value = " + Flag(c.chk_VACCT_Response_cancel) +
                          " where id = 'VACCT_RESP_CANCEL' ",
                      Flag(c.chk_VACCT_Response_cancel), ""});
  }
  if (c.ed_Cancel_Code != s.gbVACCT_RESP_CODE) {
    writes.push_back({"VACCT_RESP_CODE",
                      " update opt set contents = " + connection.quote(c.ed_Cancel_Code) +
                          " where id = 'VACCT_RESP_CODE' ",
                      "0", c.ed_Cancel_Code});
  }
  return writes;
}

// All rows in one transaction, on a connection of the save's own that is never replaced behind
// its back: a session the database drops between two statements takes the rows before with it,
// and the next statement fails instead of writing the rest outside the transaction.
void OptionForm::WriteRows() {
  OwnTransaction transaction;
  db::Connection& connection = transaction.begin(context_.database.Mydb1().settings());
  for (const OptionWrite& write : Writes(connection)) {
    db::Result found = connection.query("SELECT COUNT(*) FROM opt WHERE id = '" + write.id + "'");
    if (found.next() && found.value(std::size_t{0}) != "0") {
      connection.exec(write.statement);
    } else {
      connection.exec(" Insert into OPT values('" + write.id + "', " + write.value + ", " +
                      connection.quote(write.contents) + ")");
    }
  }
  transaction.commit();
}

void OptionForm::ApplySharedVariables() {
  const OptionControls& c = controls_;
  SharedSettings& s = context_.settings;
  s.gbSR_MODE = c.chk_srmode ? 1 : 0;
  s.gbEXT_MODE = c.chk_extmode ? 1 : 0;
  if (c.chk_extmode) s.gbExtPath = c.edt_path;
  if (context_.applyAutoSendTime) context_.applyAutoSendTime(c.chk_automode ? c.spnedt_time : 0);
  for (const SmsSwitchOption& option : kSmsSwitches) s.*option.shared = c.*option.control;
  for (const SmsPhoneOption& option : kSmsPhones) {
    if (c.*option.control != s.*option.shared) s.*option.shared = Trim(c.*option.control);
  }
  s.gbVACCT_RESP_RECVER = c.ed_VACCT_InAcctName;
  s.gbVACCT_RESP_CANCEL = c.chk_VACCT_Response_cancel;
  s.gbVACCT_RESP_CODE = c.ed_Cancel_Code;
}

// The two keys of section OPTION, each only when it changed: the notice interval when the spin
// edit no longer shows the one in force, so a stored interval above the spin edit's range stays.
// A missing config.ini is created, as the database settings window does, so the running values
// and the next start agree with what the success text claims.
bool OptionForm::WriteOptionSection(int sendSockTime) {
  SharedSettings& s = context_.settings;
  IniFile config(context_.configIniPath);
  try {
    if (controls_.spe_NotiTime != ShownNotiTime(s.gbCLIENT_NOTI_TIME)) {
      config.writeInteger("OPTION", "CLIENT_NOTI_TIME", controls_.spe_NotiTime);
      s.gbCLIENT_NOTI_TIME = controls_.spe_NotiTime;
      if (context_.applyClientNotiTime) context_.applyClientNotiTime();
    }
    if (sendSockTime != s.gbSEND_SOCK_TIME) {
      config.writeInteger("OPTION", "SEND_SOCK_TIME", sendSockTime);
      s.gbSEND_SOCK_TIME = sendSockTime;
    }
  } catch (const std::exception& error) {
    ReportWriteFailure(context_.log, "Option", error.what());
    return false;
  }
  return true;
}

std::string SmsPreviewText(int tag, const OptionControls& controls) {
  for (const PreviewSample& sample : kPreviewSamples) {
    if (sample.tag != tag) continue;
    std::string text = text::toCp949(sample.text);
    if (text.size() < kPreviewWidth) text.append(kPreviewWidth - text.size(), ' ');
    return text + "\r\n" + controls.*sample.phone;
  }
  return {};
}

}  // namespace kovo::admin
