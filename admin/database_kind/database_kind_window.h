#pragma once
// The database kind window Tfrm_DatabaseSelect, a view over DatabaseKindForm. Modal; result
// kResultOk after a save, kResultClose after "닫 기" (and after a close from the window manager).
// No title-bar buttons, and Escape does nothing.

#include <QDialog>
#include <string>

#include "admin/database_kind/database_kind_form.h"

class QComboBox;
class QStatusBar;

namespace kovo::controls {
class TOrvikButton;
}

namespace kovo::admin {

class Tfrm_DatabaseSelect : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kResultOk = 1;
  static constexpr int kResultClose = 2;

  Tfrm_DatabaseSelect(const std::string& configIniPath, QWidget* parent = nullptr);

  DatabaseKindForm& form() { return form_; }

  void btn_saveClick();
  void btn_closeClick();

  QComboBox* cmb_dbselect = nullptr;
  controls::TOrvikButton* btn_save = nullptr;
  controls::TOrvikButton* btn_cancel = nullptr;
  controls::TOrvikButton* btn_close = nullptr;
  QStatusBar* StatusBar1 = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void reject() override;

 private:
  void buildControls();

  DatabaseKindForm form_;
};

// Opens the window modally over `parent` (the main window) and returns its result.
int ShowDatabaseKindWindow(const std::string& configIniPath, QWidget* parent);

}  // namespace kovo::admin
