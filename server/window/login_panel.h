#pragma once
// The login panel pnl_confirm of the main window: a raised panel over the main window with the
// user id and the password (both upper case as typed, the password shown as "*") and the
// buttons "취소", "종료" and "확인" from left to right. It must be passed before the windows
// of the protected menu items open (OperatorPanel::LoginAction says which).
//
// "확인" runs the login checks: an empty or unknown login keeps the panel, a refused or passed
// one clears both edits and hides it, and a passed one then opens the action's window. "취소"
// clears both edits and keeps the panel; "종료" clears them and hides it. Enter in the user id
// moves on in the tab order; Enter in the password moves to "확인" without pressing it.

#include <QFrame>

#include "server/app/operator_panel.h"

class QLineEdit;

namespace kovo::controls {
class TOrvikButton;
}

namespace kovo::window {

class LoginPanel : public QFrame {
  Q_OBJECT

 public:
  // `panel` must outlive the panel widget.
  LoginPanel(app::OperatorPanel& panel, QWidget* parent);

  // To the front, visible, centred over its parent, the focus on the user id.
  void ShowPanel();
  // To the back and hidden.
  void HidePanel();

  void btn_confirmClick();
  void btn_CancelClick();
  void btn_CloseClick();

  QLineEdit* edt_Userid = nullptr;
  QLineEdit* edt_pwd = nullptr;
  controls::TOrvikButton* btn_Cancel = nullptr;
  controls::TOrvikButton* btn_Close = nullptr;
  controls::TOrvikButton* btn_confirm = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildControls();
  void ClearEdits();
  // The control after `from` in the tab order that can take the focus.
  void FocusNextAfter(QWidget* from);

  app::OperatorPanel& panel_;
};

}  // namespace kovo::window
