/*
 * Shows a small modal dialog that asks for a database name and connects through Tdm. Enter in the
 * name field, or on Cancel or Close, moves focus along a fixed order instead of clicking. Confirm
 * connects and accepts on success, Cancel clears the name, and Close rejects and then calls
 * onTerminate or quits the application. Escape is swallowed, so only a button can close the
 * dialog.
 */
#include "payee_import/login_window.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QVBoxLayout>
#include <QValidator>
#include <array>

#include "controls/desktop_keys.h"
#include "controls/house_style.h"
#include "controls/orvik_button.h"
#include "platform/dialogs.h"
#include "platform/text.h"

namespace kovo::payee {
namespace {

// Letters become upper case as they are typed.
class UpperCaseValidator final : public QValidator {
 public:
  using QValidator::QValidator;
  // Rewrites the text to upper case in place and accepts anything, so the field shows capitals as
  // they are typed.
  State validate(QString& input, int&) const override {
    input = input.toUpper();
    return Acceptable;
  }
};

// True only for key presses of Return or keypad Enter; other event types are turned away before
// the cast to QKeyEvent.
bool isEnter(const QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const int key = static_cast<const QKeyEvent*>(event)->key();
  return key == Qt::Key_Return || key == Qt::Key_Enter;
}

controls::TOrvikButton* makeButton(const std::string& caption, const char* objectName) {
  auto* button = controls::NewHouseButton(text::toQString(caption), objectName,
                                          controls::PressColor::kShown, 13);
  button->setFixedSize(80, 25);
  return button;
}

}  // namespace

// CustomizeWindowHint with only WindowTitleHint gives a title bar without Qt's default title-bar
// buttons.
Tkv_login_frm::Tkv_login_frm(Tdm& dm, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), dm_(dm) {
  setObjectName(QStringLiteral("kv_login_frm"));
  buildControls();
}

void Tkv_login_frm::buildControls() {
  setWindowTitle(text::toQString("로그인"_cp949));
  setModal(true);
  setFixedSize(320, 135);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 12);
  auto* nameRow = new QHBoxLayout;
  nameRow->addWidget(new QLabel(text::toQString("접속 데이터베이스"_cp949)));
  edt_databasename = new QLineEdit(QStringLiteral("KOVOMS"));
  edt_databasename->setObjectName(QStringLiteral("edt_databasename"));
  edt_databasename->setMaxLength(255);
  edt_databasename->setValidator(new UpperCaseValidator(edt_databasename));
  // The dialog filters the field's events so that eventFilter can turn Enter into a focus move.
  edt_databasename->installEventFilter(this);
  nameRow->addWidget(edt_databasename, 1);
  layout->addLayout(nameRow);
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
  // The tab order is the same order focusNextAfter walks, so Tab and Enter move through the
  // controls alike.
  setTabOrder(edt_databasename, btn_confirm);
  setTabOrder(btn_confirm, btn_Close);
  setTabOrder(btn_Close, btn_Cancel);

  connect(btn_confirm, &controls::TOrvikButton::OnClick, this, &Tkv_login_frm::btn_confirmClick);
  connect(btn_Cancel, &controls::TOrvikButton::OnClick, this, &Tkv_login_frm::btn_CancelClick);
  connect(btn_Close, &controls::TOrvikButton::OnClick, this, &Tkv_login_frm::btn_CloseClick);
  // Confirm gets no such handler. On Cancel and Close, Enter moves focus and is accepted, so it
  // does not click the button.
  for (controls::TOrvikButton* button : {btn_Cancel, btn_Close}) {
    connect(button, &controls::TOrvikButton::OnKeyPress, this, [this, button](QKeyEvent* event) {
      if (!isEnter(event)) return;
      focusNextAfter(button);
      event->accept();
    });
  }
  controls::ApplyDesktopKeys(*this);
}

void Tkv_login_frm::focusNextAfter(QWidget* from) {
  const std::array<QWidget*, 4> order = {edt_databasename, btn_confirm, btn_Close, btn_Cancel};
  for (std::size_t i = 0; i < order.size(); ++i) {
    // The index wraps, so Enter on Cancel returns focus to the name field.
    if (order[i] == from) order[(i + 1) % order.size()]->setFocus(Qt::TabFocusReason);
  }
}

void Tkv_login_frm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  const QWidget* owner = parentWidget();
  // Centres over a visible owner, or else over the screen's available area, then puts focus in the
  // name field.
  if (owner != nullptr && owner->isVisible()) {
    move(owner->frameGeometry().center() - rect().center());
  } else if (const QScreen* desktop = screen()) {
    move(desktop->availableGeometry().center() - rect().center());
  }
  edt_databasename->setFocus();
}

bool Tkv_login_frm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edt_databasename && isEnter(event)) {
    focusNextAfter(edt_databasename);
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void Tkv_login_frm::keyPressEvent(QKeyEvent* event) {
  // Escape never reaches QDialog, which would otherwise reject the dialog.
  if (event->key() == Qt::Key_Escape) return;
  QDialog::keyPressEvent(event);
}

void Tkv_login_frm::btn_confirmClick() {
  // The name is upper-cased and cut to 255 characters, the field's own limit. On a failed connect
  // a message is shown and focus returns to the field.
  const std::string name = text::fromQString(edt_databasename->text().toUpper().left(255));
  if (dm_.Connect(name)) {
    accept();
    return;
  }
  dialogs().message("데이터베이스에 접속할 수 없습니다."_cp949);
  edt_databasename->setFocus();
}

void Tkv_login_frm::btn_CancelClick() {
  edt_databasename->clear();
  edt_databasename->setFocus();
}

void Tkv_login_frm::btn_CloseClick() {
  reject();
  // reject runs first, so the dialog's result is set before the terminate handler or quit runs.
  if (onTerminate) {
    onTerminate();
  } else {
    QCoreApplication::quit();
  }
}

}  // namespace kovo::payee
