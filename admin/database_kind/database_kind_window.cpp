/*
 * Builds the modal dialog over DatabaseKindForm: a heading, a combo box listing kItems, three
 * buttons and a status bar. The constructor builds the controls first, then lets FormCreate load
 * the index and copies it into the combo box. From then on the combo box's selection keeps the
 * form's index in step, and Save writes it. The dialog ends with kResultOk only after a successful
 * save, and with kResultClose from the close button or any reject.
 */
#include "admin/database_kind/database_kind_window.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QStatusBar>
#include <QVBoxLayout>

#include "admin/forms/house_window.h"
#include "controls/desktop_keys.h"
#include "controls/orvik_button.h"
#include "platform/text.h"

namespace kovo::admin {

Tfrm_DatabaseSelect::Tfrm_DatabaseSelect(const std::string& configIniPath, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      form_(configIniPath) {
  setObjectName(QStringLiteral("frm_DatabaseSelect"));
  buildControls();
  form_.FormCreate();
  // Moving the combo box here fires currentIndexChanged, which only sets the form's index to the
  // value it already holds.
  cmb_dbselect->setCurrentIndex(form_.ItemIndex());
}

void Tfrm_DatabaseSelect::buildControls() {
  setFont(HouseFont(font()));
  setWindowTitle(Display("데이터베이스 설정"_cp949));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(MakeHeading(" ◎ 데이터베이스 설정"_cp949));

  auto* row = new QHBoxLayout;
  row->setContentsMargins(16, 16, 16, 12);
  row->addWidget(new QLabel(Display("데이터베이스 선택"_cp949)));
  cmb_dbselect = new QComboBox;
  cmb_dbselect->setObjectName(QStringLiteral("cmb_dbselect"));
  cmb_dbselect->setEditable(false);
  for (const char* item : DatabaseKindForm::kItems)
    cmb_dbselect->addItem(QString::fromLatin1(item));
  row->addWidget(cmb_dbselect, 1);
  layout->addLayout(row);
  // Connected only after the items are added, so the combo box's own move to its first item never
  // reaches the form; after that, each change of selection sets the form's index.
  connect(cmb_dbselect, &QComboBox::currentIndexChanged, this,
          [this](int index) { form_.SetItemIndex(index); });

  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(16, 4, 16, 12);
  buttons->addStretch(1);
  btn_save = MakeHouseButton("저 장"_cp949, "btn_save");
  btn_cancel = MakeHouseButton("취 소"_cp949, "btn_cancel");
  btn_close = MakeHouseButton("닫 기"_cp949, "btn_close");
  for (controls::TOrvikButton* button : {btn_save, btn_cancel, btn_close}) {
    buttons->addWidget(button);
  }
  layout->addLayout(buttons);
  connect(btn_save, &controls::TOrvikButton::OnClick, this, &Tfrm_DatabaseSelect::btn_saveClick);
  // "취 소" has no action.
  connect(btn_close, &controls::TOrvikButton::OnClick, this, &Tfrm_DatabaseSelect::btn_closeClick);

  StatusBar1 = new QStatusBar;
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->setSizeGripEnabled(false);
  StatusBar1->addWidget(new QLabel, 1);
  layout->addWidget(StatusBar1);
  setFixedWidth(330);
  controls::ApplyDesktopKeys(*this);
}

void Tfrm_DatabaseSelect::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // No widget is passed, so the window is centred on its screen; doing it after the base class's
  // show handling uses the window's final size.
  CentreWindow(*this, nullptr);
  cmb_dbselect->setFocus();
}

void Tfrm_DatabaseSelect::keyPressEvent(QKeyEvent* event) {
  // Escape is dropped here, so QDialog never turns it into reject().
  if (event->key() == Qt::Key_Escape) return;
  QDialog::keyPressEvent(event);
}

// A close from the window manager also ends with kResultClose instead of QDialog's Rejected (0).
void Tfrm_DatabaseSelect::reject() { done(kResultClose); }

void Tfrm_DatabaseSelect::btn_saveClick() {
  // A failed Save has already shown its reason, and the dialog stays open so the operator can try
  // again.
  if (form_.Save()) done(kResultOk);
}

void Tfrm_DatabaseSelect::btn_closeClick() { done(kResultClose); }

int ShowDatabaseKindWindow(const std::string& configIniPath, QWidget* parent) {
  Tfrm_DatabaseSelect window(configIniPath, parent);
  // exec() returns the code passed to done(): kResultOk or kResultClose.
  return window.exec();
}

}  // namespace kovo::admin
