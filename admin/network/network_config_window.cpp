/*
 * Builds the network configuration dialog on top of a NetworkConfigForm and keeps the two in step.
 * The constructor reads the table through FormCreate, then builds the controls, then shows the
 * form's state. After each button, ShowForm copies the form's values and mode onto the controls.
 * Typing flows back into the form through textChanged, except while ShowForm itself fills the
 * entries, which showing_ marks. A save that was written then runs the saved callback.
 */
#include "admin/network/network_config_window.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "admin/forms/enter_moves_focus.h"
#include "admin/forms/house_window.h"
#include "admin/forms/input_limits.h"
#include "admin/forms/show_modal.h"
#include "admin/forms/window_keys.h"
#include "platform/dialogs.h"
#include "platform/text.h"

namespace kovo::admin {
namespace {

QTimeEdit* TimePicker(const char* objectName) {
  auto* picker = new QTimeEdit;
  picker->setObjectName(QString::fromLatin1(objectName));
  picker->setDisplayFormat(QStringLiteral("HH:mm:ss"));
  return picker;
}

}  // namespace

Tfrm_AppCfg::Tfrm_AppCfg(TableWindowContext context, QWidget* parent)
    : Tfrm_AppCfg(context, {}, parent) {}

Tfrm_AppCfg::Tfrm_AppCfg(TableWindowContext context, std::function<void()> saved, QWidget* parent)
    : QDialog(parent), form_(context), saved_(std::move(saved)) {
  setObjectName(QStringLiteral("frm_AppCfg"));
  // Runs before buildControls, so a db::Error from reading the table leaves the constructor before
  // any control is built.
  form_.FormCreate();
  buildControls();
  ShowForm();
}

void Tfrm_AppCfg::buildControls() {
  setFont(HouseFont(font()));
  setWindowTitle(Display("프로그램 환경설정"_cp949));
  setModal(true);
  auto* layout = new QVBoxLayout(this);

  auto* toolbar = new QHBoxLayout;
  btn_Edit = MakeToolButton(Display(form_.EditCaption()), "btn_Edit");
  QPushButton* spacer = MakeToolButton(Display("가나     "_cp949), "btn_Spacer");
  spacer->setEnabled(false);
  btn_Save = MakeToolButton(Display("저   장"_cp949), "btn_Save");
  btn_Cancel = MakeToolButton(Display("취   소"_cp949), "btn_Cancel");
  btn_Exit = MakeToolButton(Display("닫   기"_cp949), "btn_Exit");
  for (QPushButton* button : {btn_Edit, spacer, btn_Save, btn_Cancel, btn_Exit}) {
    toolbar->addWidget(button);
  }
  toolbar->addStretch(1);
  layout->addLayout(toolbar);
  connect(btn_Edit, &QPushButton::clicked, this, &Tfrm_AppCfg::btn_EditClick);
  connect(btn_Save, &QPushButton::clicked, this, &Tfrm_AppCfg::btn_SaveClick);
  connect(btn_Cancel, &QPushButton::clicked, this, &Tfrm_AppCfg::btn_CancelClick);
  connect(btn_Exit, &QPushButton::clicked, this, &Tfrm_AppCfg::btn_ExitClick);

  pnl_entries = new QWidget;
  pnl_entries->setObjectName(QStringLiteral("pnl_entries"));
  auto* panel = new QVBoxLayout(pnl_entries);
  panel->setContentsMargins(0, 0, 0, 0);
  // The counts take Entries() in order: entries 0 to 4 go in the first box and 5 to 7 in the
  // second, so together they must not exceed the length of Entries().
  const std::pair<const char*, int> groups[] = {{"하로빈 서버와의 통신 정보", 5},
                                                {"업체 서버 정보", 3}};
  std::size_t next = 0;
  for (const auto& [title, count] : groups) {
    auto* box = new QGroupBox(Display(text::toCp949(title)));
    auto* grid = new QGridLayout(box);
    for (int row = 0; row < count; ++row, ++next) {
      const NetworkEntry& entry = NetworkConfigForm::Entries()[next];
      auto* edit = new QLineEdit;
      edit->setObjectName(QString::fromLatin1(entry.objectName.data(), entry.objectName.size()));
      LimitBytes(*edit, form_.Width(entry.column));
      if (entry.upperCase) ForceUpperCase(*edit);
      const std::string column(entry.column);
      // ShowForm's own setText calls would otherwise feed the displayed values back into the
      // form's buffer, and outside editing those are the stored row.
      connect(edit, &QLineEdit::textChanged, this, [this, edit, column] {
        if (!showing_) form_.SetValue(column, text::fromQString(edit->text()));
      });
      entries_[column] = edit;
      grid->addWidget(new QLabel(Display(text::toCp949(entry.label))), row, 0);
      grid->addWidget(edit, row, 1);
    }
    panel->addWidget(box);
  }
  auto* times = new QGroupBox(Display("하로빈 서버와의 통신 옵션 설정 "_cp949));
  auto* timeGrid = new QGridLayout(times);
  dt_Start = TimePicker("dt_Start");
  dt_End = TimePicker("dt_End");
  timeGrid->addWidget(new QLabel(Display("업무개시시간"_cp949)), 0, 0);
  timeGrid->addWidget(dt_Start, 0, 1);
  timeGrid->addWidget(new QLabel(Display("업무종료시간"_cp949)), 1, 0);
  timeGrid->addWidget(dt_End, 1, 1);
  panel->addWidget(times);
  layout->addWidget(pnl_entries);
  // These have no showing_ guard, so ShowForm's setTime hands the form back the time it has just
  // read.
  connect(dt_Start, &QTimeEdit::timeChanged, this,
          [this](const QTime& time) { form_.SetStartTime(time); });
  connect(dt_End, &QTimeEdit::timeChanged, this,
          [this](const QTime& time) { form_.SetEndTime(time); });

  // The six listed entries are watched in screen order; SERVICEDIV and OPT are instead given
  // explicit targets, UP_SERVERIP and dt_Start.
  auto* enter = new EnterMovesFocus(this);
  for (const char* column :
       {"SERVERIP", "TRANSPORT", "RECVPORT", "NORVAID", "UP_SERVERIP", "UP_TRANSPORT"}) {
    enter->watch(entries_.at(column));
  }
  enter->watch(dt_Start);
  enter->watch(entries_.at("SERVICEDIV"), entries_.at("UP_SERVERIP"));
  enter->watch(entries_.at("OPT"), dt_Start);
  ApplyWindowKeys(*this, *btn_Exit);
  setMinimumWidth(420);
}

void Tfrm_AppCfg::ShowForm() {
  showing_ = true;
  for (const auto& [column, edit] : entries_) edit->setText(Display(form_.Value(column)));
  dt_Start->setTime(form_.StartTime());
  dt_End->setTime(form_.EndTime());
  showing_ = false;
  // Edit and Exit work only outside editing, and Save and Cancel only inside it. The Edit caption
  // is set again from the form on every call.
  const bool editing = form_.editing();
  btn_Edit->setText(Display(form_.EditCaption()));
  btn_Edit->setEnabled(!editing);
  btn_Exit->setEnabled(!editing);
  btn_Save->setEnabled(editing);
  btn_Cancel->setEnabled(editing);
  pnl_entries->setEnabled(editing);
}

void Tfrm_AppCfg::btn_EditClick() {
  form_.btn_EditClick();
  ShowForm();
  // Focus comes after ShowForm has enabled the panel, because a disabled entry cannot take focus.
  entries_.at("SERVERIP")->setFocus();
}

void Tfrm_AppCfg::btn_SaveClick() {
  const bool written = form_.btn_SaveClick();
  // ShowForm runs even when the save failed, so the dropped changes leave the entries; the
  // callback runs only when the row was written.
  ShowForm();
  if (written && saved_) saved_();
}

void Tfrm_AppCfg::btn_CancelClick() {
  form_.btn_CancelClick();
  ShowForm();
}

void Tfrm_AppCfg::btn_ExitClick() { accept(); }

void ShowNetworkConfigWindow(const TableWindowContext& context, QWidget* parent,
                             std::function<void()> saved) {
  ShowModal<Tfrm_AppCfg>(parent, context, std::move(saved));
}

}  // namespace kovo::admin
