/*
 * Builds the options dialog as a view over the OptionForm in form_. The constructor builds three
 * tabs of widgets, then loads the form, puts its values on the widgets, connects the widgets back
 * to form_.controls() and activates the first tab. Check boxes, edits and spin boxes write into
 * the form's controls as they change. The three check boxes that enable other controls call an
 * OptionForm setter, and ShowDependentControls then redraws the dependent widgets from the form.
 * The showing_ flag keeps text the view sets itself from being written back, and the event filter
 * sizes the SMS cover panel, schedules the path reminder and routes preview-label clicks.
 */
#include "admin/options/option_window.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

#include "admin/forms/enter_moves_focus.h"
#include "admin/forms/house_window.h"
#include "admin/forms/input_limits.h"
#include "admin/forms/show_modal.h"
#include "admin/forms/window_keys.h"
#include "admin/options/sms_preview_window.h"
#include "controls/orvik_button.h"
#include "platform/dialogs.h"
#include "platform/text.h"

namespace kovo::admin {
namespace {

// The smallest size of the SMS tab's content, which the empty panel covers whole.
constexpr int kSmsPanelWidth = 313;
constexpr int kSmsPanelHeight = 249;

// The edit's current text converted by text::fromQString into the std::string form that
// OptionControls stores.
std::string cp949(const QLineEdit* edit) { return text::fromQString(edit->text()); }

// Sets the Qt object name and returns the same pointer, so a widget can be created, named and
// assigned in one expression.
template <typename Widget>
Widget* Named(Widget* widget, const char* objectName) {
  widget->setObjectName(QString::fromLatin1(objectName));
  return widget;
}

QLabel* Caption(const std::string& text) {
  auto* label = new QLabel(Display(text));
  label->setStyleSheet(QStringLiteral("color: #5F4934; font-weight: bold;"));
  return label;
}

QCheckBox* CheckBox(const std::string& text, const char* objectName) {
  return Named(new QCheckBox(Display(text)), objectName);
}

// maxBytes is a byte limit taken from OptionLimits; digit-only edits get AcceptOnlyDigits with
// that limit, and the others get LimitBytes alone.
QLineEdit* Edit(const char* objectName, int maxBytes, bool digitsOnly = false) {
  auto* edit = Named(new QLineEdit, objectName);
  if (digitsOnly) {
    AcceptOnlyDigits(*edit, maxBytes);
  } else {
    LimitBytes(*edit, maxBytes);
  }
  return edit;
}

// A row of widgets laid out left to right, the rest of the room left empty.
QWidget* Row(std::initializer_list<QWidget*> widgets) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  for (QWidget* widget : widgets) layout->addWidget(widget);
  layout->addStretch(1);
  return row;
}

// Called with an enabled flag: enabled edits get a white background and disabled ones get grey, so
// a disabled field is plain to see.
void SetBackground(QLineEdit* edit, bool white) {
  edit->setStyleSheet(white ? QStringLiteral("background-color: white;")
                            : QStringLiteral("background-color: #C0C0C0;"));
}

}  // namespace

Tkv_option_frm::Tkv_option_frm(OptionWindowContext context, QWidget* parent)
    : QDialog(parent), form_(std::move(context)) {
  setObjectName(QStringLiteral("kv_option_frm"));
  setFont(HouseFont(font()));
  setWindowTitle(Display("옵션설정"_cp949));
  setModal(true);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(MakeHeading(" ◎ 옵션 설정"_cp949));
  page_Option = Named(new QTabWidget, "page_Option");
  page_Option->addTab(buildGeneralTab(), Display("일반옵션"_cp949));
  page_Option->addTab(buildVirtualAccountTab(), Display("가상계좌"_cp949));
  page_Option->addTab(buildSmsTab(), Display("SMS 옵션"_cp949));
  auto* body = new QVBoxLayout;
  body->setContentsMargins(8, 8, 8, 0);
  body->addWidget(page_Option);
  layout->addLayout(body);

  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(8, 8, 8, 10);
  buttons->addStretch(1);
  btn_save = MakeHouseButton("저 장"_cp949, "btn_save");
  btn_close = MakeHouseButton("닫 기"_cp949, "btn_close");
  buttons->addWidget(btn_save);
  buttons->addWidget(btn_close);
  layout->addLayout(buttons);
  connect(btn_save, &controls::TOrvikButton::OnClick, this, &Tkv_option_frm::btn_saveClick);
  connect(btn_close, &controls::TOrvikButton::OnClick, this, &Tkv_option_frm::btn_closeClick);

  auto* enter = new EnterMovesFocus(this);
  for (QWidget* control :
       std::initializer_list<QWidget*>{chk_srmode, chk_UserConn, chk_extmode, chk_automode,
                                       chk_VACCT_Response_cancel, edt_path}) {
    enter->watch(control);
  }
  enter->watch(spnedt_time, btn_save);
  enter->watch(spe_NotiTime, btn_save);
  ApplyWindowKeys(*this, *btn_close);

  // The order matters. The form loads first, and ShowControls puts its values on the widgets
  // before bindControls connects any signal, so those setChecked and setText calls fire no handler
  // and call no OptionForm setter. FormActivate then picks the tab, the focus and the SMS cover.
  form_.FormCreate();
  ShowControls();
  bindControls();
  FormActivate();
}

QWidget* Tkv_option_frm::buildGeneralTab() {
  auto* page = new QWidget;
  auto* grid = new QGridLayout(page);
  grid->setContentsMargins(12, 12, 12, 12);
  grid->setVerticalSpacing(10);

  chk_srmode = CheckBox("자동  송수신 사용"_cp949, "chk_srmode");
  chk_UserConn = CheckBox("연결상태 체크 안함"_cp949, "chk_UserConn");
  chk_extmode = CheckBox("외부프로그램 사용"_cp949, "chk_extmode");
  lbl_path = Named(new QLabel(Display("실행파일찾기"_cp949)), "lbl_path");
  edt_path = Edit("edt_path", OptionLimits::kPath);
  edt_path->setMinimumWidth(200);
  // The filter sees edt_path's FocusOut, which schedules the empty-path reminder in edt_pathExit.
  edt_path->installEventFilter(this);
  btn_findPath = Named(new QToolButton, "btn_findPath");
  btn_findPath->setText(QStringLiteral("..."));
  btn_findPath->setFocusPolicy(Qt::NoFocus);
  connect(btn_findPath, &QToolButton::clicked, this, [this] {
    const QString path = QFileDialog::getOpenFileName(this, lbl_path->text(), edt_path->text());
    // An empty result means the file dialog was cancelled, and the path is left unchanged.
    if (path.isEmpty()) return;
    edt_path->setText(path);
    form_.controls().edt_path = cp949(edt_path);
  });
  chk_automode = CheckBox("자동결번요구 사용"_cp949, "chk_automode");
  spnedt_time = Named(new QSpinBox, "spnedt_time");
  spnedt_time->setRange(0, OptionLimits::kAutoTimeMax);
  spnedt_time->setSingleStep(OptionLimits::kAutoTimeStep);
  lbl_time = Named(new QLabel(Display("자동요구 시간간격            분"_cp949)), "lbl_time");
  ed_passCycle = Edit("ed_passCycle", OptionLimits::kPassCycle, true);
  ed_passCycle->setFixedWidth(50);
  spe_NotiTime = Named(new QSpinBox, "spe_NotiTime");
  spe_NotiTime->setRange(0, OptionLimits::kNotiTimeMax);
  ed_SendSockTime = Edit("ed_SendSockTime", OptionLimits::kSendSockTime, true);
  ed_SendSockTime->setFixedWidth(60);

  int row = 0;
  // Puts the caption in column 0 and the content in column 1, then moves to the next row. It
  // returns the caption so the caller can hide it.
  auto addRow = [&](const std::string& caption, QWidget* content) {
    QLabel* label = Caption(caption);
    grid->addWidget(label, row, 0);
    grid->addWidget(content, row, 1);
    ++row;
    return label;
  };
  addRow("프로그램 기능설정"_cp949, chk_srmode);
  addRow("Client 상태 체크"_cp949, chk_UserConn);
  addRow("외부프로그램"_cp949, chk_extmode);
  // The path row has no caption and sits in column 1, under the external-program check box.
  grid->addWidget(Row({lbl_path, edt_path, btn_findPath}), row++, 1);
  // The automatic missing-number request is never shown; the save writes its row back.
  QWidget* autoRow = Row({chk_automode, spnedt_time, lbl_time});
  // Both the caption and the row are hidden, but chk_automode and spnedt_time still exist, are
  // still bound and are still filled by ShowControls, so the form keeps their values.
  addRow("자동결번요구"_cp949, autoRow)->setVisible(false);
  autoRow->setVisible(false);
  addRow("패스워드 사용기한"_cp949, Row({ed_passCycle, new QLabel(Display("일"_cp949))}));
  addRow("Client결과 알림"_cp949, Row({spe_NotiTime, new QLabel(Display("초"_cp949))}));
  addRow("건당 송신시간"_cp949, Row({ed_SendSockTime, new QLabel(Display("밀리초"_cp949))}));
  // The stretch on the row after the last one keeps the filled rows packed at the top of the tab.
  grid->setRowStretch(row, 1);
  return page;
}

QWidget* Tkv_option_frm::buildVirtualAccountTab() {
  auto* page = new QWidget;
  auto* grid = new QGridLayout(page);
  grid->setContentsMargins(12, 12, 12, 12);
  grid->setVerticalSpacing(10);
  ed_VACCT_InAcctName = Edit("ed_VACCT_InAcctName", OptionLimits::kVacctName);
  // The check box has no text; its caption sits beside it in column 0.
  chk_VACCT_Response_cancel = CheckBox("", "chk_VACCT_Response_cancel");
  lbl_Cancel_Code = Named(new QLabel(Display("취소시 응답코드(4자리)"_cp949)), "lbl_Cancel_Code");
  ed_Cancel_Code = Edit("ed_Cancel_Code", OptionLimits::kCancelCode);
  ed_Cancel_Code->setFixedWidth(60);

  grid->addWidget(Caption("수취인 조회시 응답전문의 입금계좌 성명"_cp949), 0, 0, 1, 2);
  grid->addWidget(ed_VACCT_InAcctName, 1, 0, 1, 2);
  grid->addWidget(Caption(" 입금취소전문 자동응답(취소허가) 기능사용"_cp949), 2, 0);
  grid->addWidget(chk_VACCT_Response_cancel, 2, 1);
  grid->addWidget(lbl_Cancel_Code, 3, 0);
  grid->addWidget(ed_Cancel_Code, 3, 1);
  grid->setRowStretch(4, 1);
  return page;
}

QWidget* Tkv_option_frm::buildSmsTab() {
  auto* page = new QWidget;
  auto* grid = new QGridLayout(page);
  grid->setContentsMargins(12, 12, 12, 12);
  chk_sms_Su_Success = CheckBox("정상"_cp949, "chk_sms_Su_Success");
  chk_sms_Su_Err = CheckBox("잔액부족"_cp949, "chk_sms_Su_Err");
  chk_sms_Ji_Success = CheckBox("정상"_cp949, "chk_sms_Ji_Success");
  chk_sms_Ji_Err = CheckBox("불능"_cp949, "chk_sms_Ji_Err");
  // It stays hidden but is still bound and filled from the form like the other SMS check boxes.
  chk_sms_Ji_Err->setVisible(false);
  chk_sms_Ta_Err = CheckBox("불능통지"_cp949, "chk_sms_Ta_Err");
  ed_sms_Su_Phone = Edit("ed_sms_Su_Phone", OptionLimits::kPhone);
  ed_sms_ji_Phone = Edit("ed_sms_ji_Phone", OptionLimits::kPhone);
  ed_sms_Ta_phone = Edit("ed_sms_Ta_phone", OptionLimits::kPhone);

  // QLabel has no click signal, so each preview label gets this dialog as its event filter. Its
  // tag goes into previewTags_, where eventFilter finds it on a mouse release and passes it to
  // PreviewClick and then to SmsPreviewText.
  auto preview = [this](const char* objectName, int tag) {
    auto* label = Named(new QLabel(Display("미리보기"_cp949)), objectName);
    label->setCursor(Qt::PointingHandCursor);
    label->setStyleSheet(QStringLiteral("color: #1F4E9C; text-decoration: underline;"));
    label->installEventFilter(this);
    previewTags_[label] = tag;
    return label;
  };

  grid->addWidget(Caption("SMS 지정문장 자동송신 기능 사용"_cp949), 0, 0, 1, 3);
  grid->addWidget(Caption("구   분"_cp949), 1, 0);
  grid->addWidget(Caption("선   택"_cp949), 1, 1);
  grid->addWidget(Caption("회 신 번 호"_cp949), 1, 2);
  grid->addWidget(new QLabel(Display("수납이체결과"_cp949)), 2, 0);
  grid->addWidget(Row({chk_sms_Su_Success, preview("lb_Su_Preview", 1000)}), 2, 1);
  grid->addWidget(ed_sms_Su_Phone, 2, 2);
  grid->addWidget(Row({chk_sms_Su_Err, preview("lb_SuErr_Preview", 1001)}), 3, 1);
  grid->addWidget(new QLabel(Display("지급이체결과"_cp949)), 4, 0);
  grid->addWidget(Row({chk_sms_Ji_Success, chk_sms_Ji_Err, preview("lb_Ji_Preview", 1002)}), 4, 1);
  grid->addWidget(ed_sms_ji_Phone, 4, 2);
  grid->addWidget(new QLabel(Display("타행이체"_cp949)), 5, 0);
  grid->addWidget(Row({chk_sms_Ta_Err, preview("lb_ta_Preview", 1003)}), 5, 1);
  grid->addWidget(ed_sms_Ta_phone, 5, 2);
  QString notice = Display("CMS 요금이외에 SMS(문자메세지)\r\n전송건수에 따른 요금이 부과됨"_cp949);
  // The notice text is written with "\r\n"; it is turned into "\n" so the label breaks the line
  // without a stray carriage return.
  notice.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  auto* charge = new QLabel(notice);
  charge->setStyleSheet(QStringLiteral("color: #A03020;"));
  grid->addWidget(charge, 6, 0, 1, 3);
  grid->setRowStretch(7, 1);

  // The empty panel over the SMS settings, as large as the tab's content.
  Pn_Grd = Named(new QWidget(page), "Pn_Grd");
  Pn_Grd->setAutoFillBackground(true);
  page->setMinimumSize(kSmsPanelWidth, kSmsPanelHeight);
  // The page's Resize events reach eventFilter, which keeps the panel covering the page.
  page->installEventFilter(this);
  return page;
}

// Connects each widget to its OptionControls member through a member pointer. Plain check boxes
// and the two spin boxes write straight into the form. Edits skip the write while showing_ is set,
// so ShowDependentControls can refill edt_path and ed_Cancel_Code without their textChanged
// handlers writing the form's value back into itself.
void Tkv_option_frm::bindControls() {
  auto bindCheck = [this](QCheckBox* box, bool OptionControls::*member) {
    connect(box, &QCheckBox::toggled, this,
            [this, member](bool on) { form_.controls().*member = on; });
  };
  auto bindEdit = [this](QLineEdit* edit, std::string OptionControls::*member) {
    connect(edit, &QLineEdit::textChanged, this, [this, edit, member] {
      if (!showing_) form_.controls().*member = cp949(edit);
    });
  };
  bindCheck(chk_srmode, &OptionControls::chk_srmode);
  bindCheck(chk_UserConn, &OptionControls::chk_UserConn);
  bindCheck(chk_sms_Su_Success, &OptionControls::chk_sms_Su_Success);
  bindCheck(chk_sms_Su_Err, &OptionControls::chk_sms_Su_Err);
  bindCheck(chk_sms_Ji_Success, &OptionControls::chk_sms_Ji_Success);
  bindCheck(chk_sms_Ji_Err, &OptionControls::chk_sms_Ji_Err);
  bindCheck(chk_sms_Ta_Err, &OptionControls::chk_sms_Ta_Err);
  bindEdit(edt_path, &OptionControls::edt_path);
  bindEdit(ed_passCycle, &OptionControls::ed_passCycle);
  bindEdit(ed_SendSockTime, &OptionControls::ed_SendSockTime);
  bindEdit(ed_VACCT_InAcctName, &OptionControls::ed_VACCT_InAcctName);
  bindEdit(ed_Cancel_Code, &OptionControls::ed_Cancel_Code);
  bindEdit(ed_sms_Su_Phone, &OptionControls::ed_sms_Su_Phone);
  bindEdit(ed_sms_ji_Phone, &OptionControls::ed_sms_ji_Phone);
  bindEdit(ed_sms_Ta_phone, &OptionControls::ed_sms_Ta_phone);
  connect(spe_NotiTime, &QSpinBox::valueChanged, this,
          [this](int value) { form_.controls().spe_NotiTime = value; });
  connect(spnedt_time, &QSpinBox::valueChanged, this,
          [this](int value) { form_.controls().spnedt_time = value; });

  // For chk_extmode, chk_VACCT_Response_cancel and chk_automode, the OptionForm setter runs first.
  // ShowDependentControls then reads the path, cancel code, time and the three enabled flags
  // afresh, so whatever the setter changed appears on screen.
  auto bindDependent = [this](QCheckBox* box, void (OptionForm::*set)(bool)) {
    connect(box, &QCheckBox::toggled, this, [this, set](bool on) {
      (form_.*set)(on);
      ShowDependentControls();
    });
  };
  bindDependent(chk_extmode, &OptionForm::SetExtMode);
  bindDependent(chk_VACCT_Response_cancel, &OptionForm::SetVacctCancel);
  bindDependent(chk_automode, &OptionForm::SetAutoMode);
}

// edt_path and ed_Cancel_Code are not in the edit list below; the call to ShowDependentControls at
// the end fills them along with their enabled states.
void Tkv_option_frm::ShowControls() {
  const OptionControls& c = form_.controls();
  showing_ = true;
  const std::pair<QCheckBox*, bool> boxes[] = {
      {chk_srmode, c.chk_srmode},
      {chk_UserConn, c.chk_UserConn},
      {chk_extmode, c.chk_extmode},
      {chk_automode, c.chk_automode},
      {chk_VACCT_Response_cancel, c.chk_VACCT_Response_cancel},
      {chk_sms_Su_Success, c.chk_sms_Su_Success},
      {chk_sms_Su_Err, c.chk_sms_Su_Err},
      {chk_sms_Ji_Success, c.chk_sms_Ji_Success},
      {chk_sms_Ji_Err, c.chk_sms_Ji_Err},
      {chk_sms_Ta_Err, c.chk_sms_Ta_Err}};
  for (const auto& [box, on] : boxes) box->setChecked(on);
  const std::pair<QLineEdit*, const std::string*> edits[] = {
      {ed_passCycle, &c.ed_passCycle},
      {ed_SendSockTime, &c.ed_SendSockTime},
      {ed_VACCT_InAcctName, &c.ed_VACCT_InAcctName},
      {ed_sms_Su_Phone, &c.ed_sms_Su_Phone},
      {ed_sms_ji_Phone, &c.ed_sms_ji_Phone},
      {ed_sms_Ta_phone, &c.ed_sms_Ta_phone}};
  for (const auto& [edit, value] : edits) edit->setText(Display(*value));
  spe_NotiTime->setValue(c.spe_NotiTime);
  spnedt_time->setValue(c.spnedt_time);
  showing_ = false;
  ShowDependentControls();
}

// Values are set under showing_ so that edit handlers don't write them back. The enabled flags
// then come from the form. For example, with pathEnabled false, the label, the edit and the "..."
// button are disabled and the edit turns grey.
void Tkv_option_frm::ShowDependentControls() {
  const OptionControls& c = form_.controls();
  showing_ = true;
  edt_path->setText(Display(c.edt_path));
  ed_Cancel_Code->setText(Display(c.ed_Cancel_Code));
  spnedt_time->setValue(c.spnedt_time);
  showing_ = false;
  lbl_path->setEnabled(c.pathEnabled);
  edt_path->setEnabled(c.pathEnabled);
  btn_findPath->setEnabled(c.pathEnabled);
  SetBackground(edt_path, c.pathEnabled);
  lbl_Cancel_Code->setEnabled(c.cancelCodeEnabled);
  ed_Cancel_Code->setEnabled(c.cancelCodeEnabled);
  SetBackground(ed_Cancel_Code, c.cancelCodeEnabled);
  lbl_time->setEnabled(c.timeEnabled);
  spnedt_time->setEnabled(c.timeEnabled);
}

// Runs at construction and again on each non-spontaneous show. When SmsSettingsVisible() is false,
// covered is true: the panel is sized to the page, shown and raised above the widgets created
// before it, and every other direct child widget of the page is disabled. When it is true, the
// panel is hidden and those widgets are enabled again.
void Tkv_option_frm::FormActivate() {
  page_Option->setCurrentIndex(0);
  chk_srmode->setFocus();
  const bool covered = !form_.SmsSettingsVisible();
  Pn_Grd->setGeometry(Pn_Grd->parentWidget()->rect());
  Pn_Grd->setVisible(covered);
  Pn_Grd->raise();
  // The panel only hides: covered controls would still take the focus and keys.
  for (QObject* child : Pn_Grd->parentWidget()->children()) {
    auto* control = qobject_cast<QWidget*>(child);
    if (control != nullptr && control != Pn_Grd) control->setEnabled(!covered);
  }
}

// A show called from code re-runs FormActivate, which resets the tab, focus and cover. A
// spontaneous show from the window system keeps the current tab and focus.
void Tkv_option_frm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  CentreWindow(*this, parentWidget());
  if (!event->spontaneous()) FormActivate();
}

bool Tkv_option_frm::eventFilter(QObject* watched, QEvent* event) {
  // edt_path's filter is installed before buildSmsTab creates Pn_Grd, so the null check covers
  // events that arrive in between.
  if (Pn_Grd != nullptr && watched == Pn_Grd->parentWidget() && event->type() == QEvent::Resize) {
    Pn_Grd->setGeometry(Pn_Grd->parentWidget()->rect());
  }
  if (watched == edt_path && event->type() == QEvent::FocusOut) {
    // After the focus has moved on, so the box does not fight the move; or first thing when
    // the move was a click on "저 장".
    pathLeft_ = true;
    // The zero-delay timer runs edt_pathExit after the focus move has finished; pathLeft_ marks
    // that one reminder is owed.
    QTimer::singleShot(0, this, &Tkv_option_frm::edt_pathExit);
  }
  if (event->type() == QEvent::MouseButtonRelease) {
    const auto tag = previewTags_.find(watched);
    if (tag != previewTags_.end()) {
      PreviewClick(tag->second);
      // Returning true consumes the release, so the label does no further handling of the click.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void Tkv_option_frm::edt_pathExit() {
  // std::exchange reads and clears pathLeft_ in one step, so one focus loss gives at most one
  // reminder. When btn_saveClick runs it first, the queued call finds the flag false and returns.
  // The reminder is also skipped when the dialog is hidden or the path is disabled.
  if (!std::exchange(pathLeft_, false) || !isVisible() || !edt_path->isEnabled()) return;
  if (edt_path->text().trimmed().isEmpty()) {
    dialogs().message("실행 파일의 경로를 설정하시기 바랍니다."_cp949);
  }
}

void Tkv_option_frm::btn_saveClick() {
  edt_pathExit();
  // The path reminder comes before the save. Afterwards, "edt_path" is the one focus request the
  // view acts on.
  form_.btn_saveClick();
  if (form_.focusRequest() == "edt_path") edt_path->setFocus();
}

void Tkv_option_frm::btn_closeClick() { accept(); }

void Tkv_option_frm::PreviewClick(int tag) {
  // The sample is built from the current form controls, so unsaved edits show in the preview; exec
  // blocks until it closes.
  TFrm_Preview preview(SmsPreviewText(tag, form_.controls()), this);
  preview.exec();
}

void ShowOptionWindow(const OptionWindowContext& context, QWidget* parent) {
  ShowModal<Tkv_option_frm>(parent, context);
}

}  // namespace kovo::admin
