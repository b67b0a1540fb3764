#pragma once
// What the options window does, without the window: loading the controls from the shared
// option variables and table opt, the dependent controls, and the save, which first checks
// every value it writes or shows and then writes the option rows in one transaction on a
// connection of its own, then the shared variables, the timers and section OPTION of
// config.ini (created when missing). Boxes go through kovo::dialogs(); main thread.
//
// A refused value (send interval, password validity, cancel answer code) shows its message and
// writes nothing. A database error, or a session lost midway, rolls the rows back and leaves the
// shared variables as they were; a config.ini that cannot be written leaves its two keys and
// variables as they were. Both report the failure text and never the success text. An option
// row a save writes that the table lacks is inserted, so what the success text claims is stored.

#include <string>
#include <vector>

#include "admin/options/option_window_context.h"
#include "platform/db.h"
#include "server/core/options.h"

namespace kovo::admin {

// The values of the window's controls, named after them. Texts are cp949.
struct OptionControls {
  // "일반옵션"
  bool chk_srmode = false;
  bool chk_UserConn = false;
  bool chk_extmode = false;
  std::string edt_path;
  bool chk_automode = false;  // the automatic missing-number request: never visible
  int spnedt_time = 10;
  std::string ed_passCycle;
  int spe_NotiTime = 0;
  std::string ed_SendSockTime;
  // "가상계좌"
  std::string ed_VACCT_InAcctName;
  bool chk_VACCT_Response_cancel = false;
  std::string ed_Cancel_Code;
  // "SMS 옵션"
  bool chk_sms_Su_Success = false;
  bool chk_sms_Su_Err = false;
  bool chk_sms_Ji_Success = false;
  bool chk_sms_Ji_Err = false;
  bool chk_sms_Ta_Err = false;
  std::string ed_sms_Su_Phone;
  std::string ed_sms_ji_Phone;
  std::string ed_sms_Ta_phone;

  // Dependent controls: the path, the cancel answer code and the missing-number interval.
  bool pathEnabled = false;
  bool cancelCodeEnabled = false;
  bool timeEnabled = false;
};

// Input limits of the edits, in cp949 bytes, and the ranges of the spin edits.
struct OptionLimits {
  static constexpr int kPath = 255;  // opt.contents
  static constexpr int kPassCycle = 3;
  static constexpr int kSendSockTime = 4;
  static constexpr int kVacctName = 20;
  static constexpr int kCancelCode = 4;
  static constexpr int kPhone = 15;
  // config.ini may hold up to 3600; the spin edit shows a larger value as its maximum, and a
  // save keeps the stored value unless the operator moved the spin edit.
  static constexpr int kNotiTimeMax = 60;
  static constexpr int kAutoTimeMax = 9990;
  static constexpr int kAutoTimeStep = 10;
  static constexpr int kMinSendSockTime = kovo::kMinSendSockTime;  // as start-up reads it
};

class OptionForm {
 public:
  enum class SaveResult { kSaved, kRefused, kFailed };

  explicit OptionForm(OptionWindowContext context);

  // Loads the controls from the shared variables, then from the rows of table opt (which also
  // refreshes gbSR_MODE, gbEXT_MODE and gbExtPath). db::Error passes on.
  void FormCreate();

  OptionControls& controls() { return controls_; }
  const OptionControls& controls() const { return controls_; }

  // The SMS settings can be seen and changed only while the server holds an SMS id; while they
  // cannot, a save leaves them as they are, whatever the controls hold.
  bool SmsSettingsVisible() const { return !context_.settings.gbSmsID.empty(); }

  // The check boxes with dependent controls.
  void SetExtMode(bool on);
  void SetVacctCancel(bool on);
  void SetAutoMode(bool on);

  SaveResult btn_saveClick();
  // The control a save asks the focus for ("edt_path"), empty for none; cleared by each save.
  const std::string& focusRequest() const { return focusRequest_; }

 private:
  struct OptionWrite;
  // The SMS controls back to the shared values while the SMS settings are covered.
  void KeepCoveredSmsSettings();
  bool CheckValues(int& sendSockTime);
  std::vector<OptionWrite> Writes(const db::Connection& connection) const;
  // db::Error when a statement fails or the session is lost; then no row has changed.
  void WriteRows();
  void ApplySharedVariables();
  bool WriteOptionSection(int sendSockTime);

  OptionWindowContext context_;
  OptionControls controls_;
  std::string focusRequest_;
};

// The sample SMS of a "미리보기" label (tags 1000 to 1003): the sample text padded with blanks to
// 80 cp949 bytes, "\r\n", and the reply number as typed in the row's phone edit. Empty for
// another tag.
std::string SmsPreviewText(int tag, const OptionControls& controls);

}  // namespace kovo::admin
