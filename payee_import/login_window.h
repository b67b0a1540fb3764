#pragma once
// The login window: asks for the database to work on (upper case, "KOVOMS" at first) and
// connects the tool's connection to it. It closes with Accepted once connected; a refused
// connection keeps it open with the focus on the name. "종료" ends the program through
// onTerminate. It has no title-bar buttons and Escape does nothing.
//
// Enter in the name moves on to "확인"; Enter on "취소" or "종료" clicks it and then moves on
// in the tab order (name, "확인", "종료", "취소").

#include <QDialog>
#include <functional>

#include "payee_import/payee_database.h"

class QLineEdit;

namespace kovo::controls {
class TOrvikButton;
}

namespace kovo::payee {

class Tkv_login_frm : public QDialog {
  Q_OBJECT

 public:
  // `dm` must outlive the window.
  explicit Tkv_login_frm(Tdm& dm, QWidget* parent = nullptr);

  // Ends the program; without one set, the application is asked to quit.
  std::function<void()> onTerminate;

  void btn_confirmClick();
  void btn_CancelClick();
  void btn_CloseClick();

  QLineEdit* edt_databasename = nullptr;
  controls::TOrvikButton* btn_Cancel = nullptr;
  controls::TOrvikButton* btn_Close = nullptr;
  controls::TOrvikButton* btn_confirm = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void buildControls();
  // Moves the focus to the control after `from` in the tab order.
  void focusNextAfter(QWidget* from);

  Tdm& dm_;
};

}  // namespace kovo::payee
