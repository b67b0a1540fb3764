#pragma once
// The options window Tkv_option_frm, a view over OptionForm: three tabs of options, "저 장" and
// "닫 기". The SMS tab is covered by an empty panel unless the server holds an SMS id. The
// "미리보기" labels open the SMS preview.

#include <QDialog>
#include <map>

#include "admin/options/option_form.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace kovo::controls {
class TOrvikButton;
}

namespace kovo::admin {

class Tkv_option_frm : public QDialog {
  Q_OBJECT

 public:
  // Loads the options (OptionForm::FormCreate); db::Error passes on.
  Tkv_option_frm(OptionWindowContext context, QWidget* parent = nullptr);

  OptionForm& form() { return form_; }

  // First tab, focus on chk_srmode, and the SMS tab covered or not.
  void FormActivate();
  void btn_saveClick();
  void btn_closeClick();
  // A "미리보기" label was clicked: the preview of its tag, shown modally.
  void PreviewClick(int tag);

  QTabWidget* page_Option = nullptr;
  QCheckBox* chk_srmode = nullptr;
  QCheckBox* chk_UserConn = nullptr;
  QCheckBox* chk_extmode = nullptr;
  QLabel* lbl_path = nullptr;
  QLineEdit* edt_path = nullptr;
  QToolButton* btn_findPath = nullptr;
  QCheckBox* chk_automode = nullptr;
  QSpinBox* spnedt_time = nullptr;
  QLabel* lbl_time = nullptr;
  QLineEdit* ed_passCycle = nullptr;
  QSpinBox* spe_NotiTime = nullptr;
  QLineEdit* ed_SendSockTime = nullptr;
  QLineEdit* ed_VACCT_InAcctName = nullptr;
  QCheckBox* chk_VACCT_Response_cancel = nullptr;
  QLabel* lbl_Cancel_Code = nullptr;
  QLineEdit* ed_Cancel_Code = nullptr;
  QCheckBox* chk_sms_Su_Success = nullptr;
  QCheckBox* chk_sms_Su_Err = nullptr;
  QCheckBox* chk_sms_Ji_Success = nullptr;
  QCheckBox* chk_sms_Ji_Err = nullptr;
  QCheckBox* chk_sms_Ta_Err = nullptr;
  QLineEdit* ed_sms_Su_Phone = nullptr;
  QLineEdit* ed_sms_ji_Phone = nullptr;
  QLineEdit* ed_sms_Ta_phone = nullptr;
  QWidget* Pn_Grd = nullptr;
  controls::TOrvikButton* btn_save = nullptr;
  controls::TOrvikButton* btn_close = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* buildGeneralTab();
  QWidget* buildVirtualAccountTab();
  QWidget* buildSmsTab();
  void bindControls();
  // Puts the form's values on the controls.
  void ShowControls();
  // The enabled state and colour of the dependent controls.
  void ShowDependentControls();
  void edt_pathExit();

  OptionForm form_;
  std::map<QObject*, int> previewTags_;
  bool showing_ = false;
  // edt_path was left and its reminder is still to come.
  bool pathLeft_ = false;
};

// Opens the options window modally over `parent` (the main window).
void ShowOptionWindow(const OptionWindowContext& context, QWidget* parent);

}  // namespace kovo::admin
