/*
 * Builds the database settings dialog in code. It fills the five edits from section DATABASE of
 * config.ini, and on save writes them back, then tries a separate connection from the live
 * connection's settings and bounds; only one that connects is adopted. Enter in an edit moves
 * focus to the save button, Escape is ignored, and a window-manager close becomes kResultCancel.
 * Closing with the name, host or user blank asks first. The constructor must run buildControls
 * before FormCreate, because FormCreate writes into the edits.
 */
#include "server/window/database_settings_window.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QVBoxLayout>
#include <exception>
#include <utility>

#include "controls/desktop_keys.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "platform/program_folder.h"
#include "platform/text.h"
#include "server/database/connect_db.h"
#include "server/window/edit_rules.h"
#include "server/window/window_font.h"

namespace kovo::window {
namespace {

constexpr char kSection[] = "DATABASE";

// qs and cp949 convert between the cp949 strings outside and Qt's text.
QString qs(const std::string& cp949) { return text::toQString(cp949); }
std::string cp949(const QLineEdit* edit) { return text::fromQString(edit->text()); }

// What the close check calls blank: nothing but control characters and blanks.
bool blankText(const QString& text) {
  for (const QChar c : text) {
    // Anything at or below u' ' (0x20) counts as blank: "  \t" is blank, " a" is not.
    if (c.unicode() > u' ') return false;
  }
  return true;
}

QLineEdit* makeEdit(const char* objectName) {
  auto* edit = new QLineEdit;
  edit->setObjectName(QString::fromLatin1(objectName));
  return edit;
}

QPushButton* makeButton(const std::string& caption, const char* objectName) {
  auto* button = new QPushButton(qs(caption));
  button->setObjectName(QString::fromLatin1(objectName));
  button->setMinimumWidth(80);
  return button;
}

}  // namespace

Tfrm_databasecfg::Tfrm_databasecfg(db::Connection& Mydb1, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), Mydb1_(Mydb1) {
  setObjectName(QStringLiteral("frm_databasecfg"));
  buildControls();
  FormCreate();
}

void Tfrm_databasecfg::buildControls() {
  setFont(WindowFont(font()));
  setWindowTitle(qs("데이터베이스 설정"_cp949));
  setModal(true);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);

  auto* heading = new QLabel(qs(" ◎ 데이터베이스 설정"_cp949));
  heading->setObjectName(QStringLiteral("lb_heading"));
  heading->setStyleSheet(
      QStringLiteral("background-color: #5F4934; color: white; font-weight: bold; padding: 8px;"));
  layout->addWidget(heading);

  auto* form = new QGridLayout;
  form->setContentsMargins(16, 12, 16, 8);
  edt_databasename = makeEdit("edt_databasename");
  edt_Host = makeEdit("edt_Host");
  edt_User = makeEdit("edt_User");
  edt_Password = makeEdit("edt_Password");
  ShowAsterisks(edt_Password);
  edt_port = makeEdit("edt_port");
  ForceUpperCase(edt_databasename);
  ForceUpperCase(edt_port);

  const std::pair<std::string, QLineEdit*> rows[] = {{"데이터베이스 명"_cp949, edt_databasename},
                                                     {"HOST", edt_Host},
                                                     {"사용자명"_cp949, edt_User},
                                                     {"패스워드"_cp949, edt_Password},
                                                     {"PORT", edt_port}};
  int row = 0;
  for (const auto& [caption, edit] : rows) {
    form->addWidget(new QLabel(qs(caption)), row, 0);
    form->addWidget(edit, row, 1);
    // Sends each edit's key presses through eventFilter, so Enter can be taken before the dialog
    // sees it.
    edit->installEventFilter(this);
    ++row;
  }
  layout->addLayout(form);

  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(16, 4, 16, 12);
  buttons->addStretch(1);
  btn_save = makeButton("저 장"_cp949, "btn_save");
  btn_cancel = makeButton("취 소"_cp949, "btn_cancel");
  btn_close = makeButton("닫 기"_cp949, "btn_close");
  for (QPushButton* button : {btn_save, btn_cancel, btn_close}) buttons->addWidget(button);
  layout->addLayout(buttons);
  connect(btn_save, &QPushButton::clicked, this, &Tfrm_databasecfg::btn_saveClick);
  connect(btn_cancel, &QPushButton::clicked, this, &Tfrm_databasecfg::btn_cancelClick);
  connect(btn_close, &QPushButton::clicked, this, &Tfrm_databasecfg::btn_closeClick);

  StatusBar1 = new QStatusBar;
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->setSizeGripEnabled(false);
  StatusBar1->addWidget(new QLabel, 1);
  layout->addWidget(StatusBar1);

  setFixedWidth(360);
  controls::ApplyDesktopKeys(*this);
}

void Tfrm_databasecfg::FormCreate() {
  const IniFile config(configIniPath());
  // With no config.ini, the message is shown and every edit stays empty.
  if (!config.exists()) {
    dialogs().message(
        "config.ini 파일이 존재하지 않습니다. 하로빈 주식회사에 문의하시기 바랍니다."_cp949);
    return;
  }
  // A file without the section leaves the edits empty with no message; the defaults below apply
  // only to keys missing from a present section.
  if (!config.sectionExists(kSection)) return;
  edt_Host->setText(qs(config.readString(kSection, "HOST", "LocalHost")));
  edt_port->setText(qs(config.readString(kSection, "PORT", "3306")));
  edt_databasename->setText(qs(config.readString(kSection, "NAME", "")));
  edt_User->setText(qs(config.readString(kSection, "USER", "root")));
  edt_Password->setText(qs(config.readString(kSection, "PASSWORD", "")));
}

void Tfrm_databasecfg::FormActivate() { edt_databasename->setFocus(); }

void Tfrm_databasecfg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (const QScreen* desktop = screen()) {
    // Centres on the screen the dialog is on, after the base showEvent.
    move(desktop->availableGeometry().center() - rect().center());
  }
  // Focus returns to the database name each time the dialog is shown.
  FormActivate();
}

bool Tfrm_databasecfg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      btn_save->setFocus();  // moves on, does not save
      // Taking the key keeps it from the dialog, so Enter in an edit never presses the default
      // button.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void Tfrm_databasecfg::keyPressEvent(QKeyEvent* event) {
  // Escape is dropped instead of reaching QDialog, which would reject.
  if (event->key() == Qt::Key_Escape) return;
  QDialog::keyPressEvent(event);
}

// Gives a window-manager close the dialog's own cancel code instead of QDialog's rejected value.
void Tfrm_databasecfg::reject() { done(kResultCancel); }

void Tfrm_databasecfg::btn_saveClick() {
  // The text as typed: a blank counts as filled.
  const std::pair<QLineEdit*, std::string> required[] = {
      {edt_Host, "HOST 를 입력하세요"_cp949},
      {edt_port, "PORT 번호를 입력하세요"_cp949},
      {edt_databasename, "데이터베이스명을 입력하시기 바랍니다."_cp949},
      {edt_User, "사용자를 입력하세요"_cp949}};
  for (const auto& [edit, message] : required) {
    // Raw emptiness only: a single blank passes here though the close check calls it blank; the
    // password may be empty.
    if (edit->text().isEmpty()) {
      dialogs().message(message);
      edit->setFocus();
      return;
    }
  }

  // config.ini is written before the connection test, so it keeps the new values even when the
  // test below is refused; a write error shows its message and stops here.
  try {
    IniFile config(configIniPath());
    config.writeString(kSection, "HOST", cp949(edt_Host));
    config.writeString(kSection, "PORT", cp949(edt_port));
    config.writeString(kSection, "PASSWORD", cp949(edt_Password));
    config.writeString(kSection, "NAME", cp949(edt_databasename));
    config.writeString(kSection, "USER", cp949(edt_User));
  } catch (const std::exception& error) {
    dialogs().message(error.what());
    return;
  }

  // The new settings are tried on a connection of their own: a refused one leaves a running
  // server its working connection, which gives way only to one that connected.
  db::Connection trial(Mydb1_.settings());
  // The session that replaces the working one keeps its bounds.
  trial.setBounds(Mydb1_.bounds());
  // An exception from ConnectDB counts the same as a refused connection.
  bool connected = false;
  try {
    connected = database::ConnectDB(trial, "");
  } catch (const std::exception&) {
    connected = false;
  }
  if (!connected) {
    dialogs().message(
        "해당 데이터베이스가 생성되어 있지 않거나 데이터베이스명 또는 사용자,암호가 올바르지 "
        "않습니다.\r\n환경설정을 확인하세요"_cp949);
    edt_Host->setFocus();
    return;
  }
  // trial is moved into the live connection and not used after.
  Mydb1_.adopt(std::move(trial));
  dialogs().message(
      "데이타베이스 환경설정이 완료 되었습니다.\r\n서버 프로그램을 재시작해야 합니다."_cp949);
  // The only path that ends with kResultOk.
  done(kResultOk);
}

void Tfrm_databasecfg::btn_cancelClick() {
  // The port is left as it is, and nothing is written to config.ini.
  for (QLineEdit* edit : {edt_Host, edt_databasename, edt_User, edt_Password}) edit->clear();
  edt_Host->setFocus();
}

void Tfrm_databasecfg::btn_closeClick() {
  // Uses blankText, unlike save, so an edit of only blanks counts as unfilled; port and password
  // are not checked.
  if (blankText(edt_databasename->text()) || blankText(edt_Host->text()) ||
      blankText(edt_User->text())) {
    const DialogAnswer answer = dialogs().ask(
        "데이타 베이서 설정이 완료 되지 않았습니다. 종료하시겠습니까?\r\r데이터베이스 명을 "
        "입력하지 않는 경우\r\r에러가 발생할 수 있습니다."_cp949,
        "확인"_cp949, DialogButtons::kOkCancel);
    // Anything but OK keeps the dialog open.
    if (answer != DialogAnswer::kOk) return;
  }
  done(kResultCancel);
}

}  // namespace kovo::window
