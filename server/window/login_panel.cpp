/*
 * Lays out the login panel's edits and buttons and routes its keys and clicks. The event filter
 * catches Enter in the two edits, and the buttons call the three slots. "확인" hands both texts to
 * OperatorPanel::CheckLogin, and the result decides focus, clearing and hiding. The main window
 * brings the panel up and puts it away only through ShowPanel and HidePanel.
 */
#include "server/window/login_panel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "controls/house_style.h"
#include "controls/orvik_button.h"
#include "platform/text.h"
#include "server/window/edit_rules.h"

namespace kovo::window {
namespace {

constexpr int kLoginFontPixels = 13;

// Return on the main keyboard and Enter on the keypad both count; other events, key releases among
// them, do not.
bool isEnter(const QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const int key = static_cast<const QKeyEvent*>(event)->key();
  return key == Qt::Key_Return || key == Qt::Key_Enter;
}

QLineEdit* makeEdit(const char* objectName) {
  auto* edit = new QLineEdit;
  edit->setObjectName(QString::fromLatin1(objectName));
  // Half-width letters first: ids and passwords are Latin upper case.
  edit->setInputMethodHints(Qt::ImhLatinOnly | Qt::ImhPreferUppercase | Qt::ImhNoPredictiveText);
  ForceUpperCase(edit);
  return edit;
}

controls::TOrvikButton* makeButton(const std::string& caption, const char* objectName) {
  auto* button = controls::NewHouseButton(text::toQString(caption), objectName,
                                          controls::PressColor::kNotShown, kLoginFontPixels);
  // A fixed 75 by 25, so the three buttons stay the same size in the row.
  button->setFixedSize(75, 25);
  return button;
}

}  // namespace

LoginPanel::LoginPanel(app::OperatorPanel& panel, QWidget* parent) : QFrame(parent), panel_(panel) {
  setObjectName(QStringLiteral("pnl_confirm"));
  buildControls();
}

void LoginPanel::buildControls() {
  // A raised double bevel, drawn over what lies beneath.
  setFrameStyle(QFrame::Panel | QFrame::Raised);
  setLineWidth(2);
  setMidLineWidth(1);
  setAutoFillBackground(true);
  // The fixed size is what ShowPanel's centring works from.
  setFixedSize(290, 120);

  edt_Userid = makeEdit("edt_Userid");
  edt_pwd = makeEdit("edt_pwd");
  ShowAsterisks(edt_pwd);
  // The filter sits on the edits, so eventFilter sees their key presses before the edits handle
  // them.
  for (QLineEdit* edit : {edt_Userid, edt_pwd}) edit->installEventFilter(this);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(14, 12, 14, 10);
  auto* fields = new QGridLayout;
  fields->addWidget(new QLabel(text::toQString("사용자 ID"_cp949)), 0, 0);
  fields->addWidget(edt_Userid, 0, 1);
  fields->addWidget(new QLabel(text::toQString("암     호"_cp949)), 1, 0);
  fields->addWidget(edt_pwd, 1, 1);
  layout->addLayout(fields);
  layout->addStretch(1);

  btn_Cancel = makeButton("취소"_cp949, "btn_Cancel");
  btn_Close = makeButton("종료"_cp949, "btn_Close");
  btn_confirm = makeButton("확인"_cp949, "btn_confirm");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  for (controls::TOrvikButton* button : {btn_Cancel, btn_Close, btn_confirm}) {
    buttons->addWidget(button);
  }
  layout->addLayout(buttons);
  // Tab runs user id, password, "취소", "종료", "확인"; FocusNextAfter walks this same chain.
  setTabOrder(edt_Userid, edt_pwd);
  setTabOrder(edt_pwd, btn_Cancel);
  setTabOrder(btn_Cancel, btn_Close);
  setTabOrder(btn_Close, btn_confirm);

  connect(btn_confirm, &controls::TOrvikButton::OnClick, this, &LoginPanel::btn_confirmClick);
  connect(btn_Cancel, &controls::TOrvikButton::OnClick, this, &LoginPanel::btn_CancelClick);
  connect(btn_Close, &controls::TOrvikButton::OnClick, this, &LoginPanel::btn_CloseClick);
}

void LoginPanel::ShowPanel() {
  // Centres on the parent: for a 600 by 400 parent, the centres (299,199) and (144,59) give the
  // position (155,140).
  if (const QWidget* owner = parentWidget()) move(owner->rect().center() - rect().center());
  raise();
  show();
  edt_Userid->setFocus();
}

void LoginPanel::HidePanel() {
  lower();
  hide();
}

void LoginPanel::ClearEdits() {
  edt_Userid->clear();
  edt_pwd->clear();
}

void LoginPanel::FocusNextAfter(QWidget* from) {
  // The focus chain is circular, so the walk stops when it comes back to `from`; if no control
  // qualifies, the focus stays where it was. With edt_pwd disabled, Enter in the user id would
  // land on btn_Cancel.
  for (QWidget* next = from->nextInFocusChain(); next != from; next = next->nextInFocusChain()) {
    if ((next->focusPolicy() & Qt::TabFocus) && next->isEnabled() && next->isVisible()) {
      next->setFocus(Qt::TabFocusReason);
      return;
    }
  }
}

bool LoginPanel::eventFilter(QObject* watched, QEvent* event) {
  if (isEnter(event)) {
    if (watched == edt_Userid) {
      FocusNextAfter(edt_Userid);
      // Returning true swallows the key, so the edit itself never sees this Enter.
      return true;
    }
    if (watched == edt_pwd) {
      btn_confirm->setFocus(Qt::TabFocusReason);
      return true;
    }
  }
  // Every other event, and Enter on any other object, goes on to the default handling.
  return QFrame::eventFilter(watched, event);
}

void LoginPanel::btn_confirmClick() {
  const app::LoginResult result =
      panel_.CheckLogin(text::fromQString(edt_Userid->text()), text::fromQString(edt_pwd->text()));
  switch (result) {
    case app::LoginResult::kNoUserId:
    // Both texts are kept, so the operator can correct the id in place.
    case app::LoginResult::kNoMatch:
      edt_Userid->setFocus();
      return;
    case app::LoginResult::kNoPassword:
      edt_pwd->setFocus();
      return;
    // Panel, edits and focus all stay as they are.
    case app::LoginResult::kFailed:
      return;
    case app::LoginResult::kNotAdministrator:
    case app::LoginResult::kPassed:
      ClearEdits();
      HidePanel();
      // Only kPassed opens the action's window; kNotAdministrator just clears and closes the
      // panel.
      if (result == app::LoginResult::kPassed) panel_.OpenLoginActionWindow();
      return;
  }
}

void LoginPanel::btn_CancelClick() {
  ClearEdits();
  // The panel stays up, ready for a new entry.
  edt_Userid->setFocus();
}

void LoginPanel::btn_CloseClick() {
  ClearEdits();
  HidePanel();
}

}  // namespace kovo::window
