/*
 * Builds the server's main window and keeps it in step with ServerCore. The constructor lays out
 * the controls and menus; connectServer then wires the log, the send and receive links, the client
 * link and the clock to the labels, memos and user list. The window is also the ServerScreen and
 * the OperatorScreen that the core and the operator panel call back into. A close runs through
 * closeEvent and FormClose, and the busy_ and closePending_ flags hold back a confirmed close
 * until start-up or a close question has ended. The destructor cuts every connection to the core.
 */
#include "server/window/main_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>
#include <span>

#include "controls/desktop_keys.h"
#include "platform/text.h"
#include "server/window/bank_grid.h"
#include "server/window/database_settings_window.h"
#include "server/window/link_status_text.h"
#include "server/window/login_panel.h"
#include "server/window/operator_menus.h"
#include "server/window/window_font.h"

namespace kovo::window {
namespace {

// The cp949 texts of the server and the captions pass through here; the StatusRow captions are
// UTF-8 and do not.
QString qs(const std::string& cp949) { return text::toQString(cp949); }

// A caption (UTF-8) and the value label beside it, on one row of a status panel.
struct StatusRow {
  const char* caption;
  const char* objectName;
  // Where statusPanel stores the value label it makes, which fills in the caller's member pointer.
  QLabel** label;
  bool count;  // starts at "0"
};

// One grid row per StatusRow, with the caption in column 0 and a sunken value label of at least
// 180 pixels in column 1. The four send rows give rows 0 to 3 and fill lbSndCnt, lbSndWaitCnt,
// lbSndDetail and lbSndStat.
QGroupBox* statusPanel(std::span<const StatusRow> rows) {
  auto* box = new QGroupBox;
  auto* layout = new QGridLayout(box);
  for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
    const StatusRow& status = rows[static_cast<std::size_t>(row)];
    auto* value = new QLabel(status.count ? QStringLiteral("0") : QString());
    value->setObjectName(QString::fromLatin1(status.objectName));
    value->setFrameShape(QFrame::StyledPanel);
    value->setFrameShadow(QFrame::Sunken);
    value->setMinimumWidth(180);
    layout->addWidget(new QLabel(QString::fromUtf8(status.caption)), row, 0);
    layout->addWidget(value, row, 1);
    *status.label = value;
  }
  return box;
}

// Read-only and unwrapped: long log lines scroll sideways instead of breaking.
QPlainTextEdit* makeMemo(const char* objectName) {
  auto* memo = new QPlainTextEdit;
  memo->setObjectName(QString::fromLatin1(objectName));
  memo->setReadOnly(true);
  memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  return memo;
}

}  // namespace

TFrmMain::TFrmMain(app::ServerCore& core, QWidget* parent)
    : QMainWindow(parent), core_(core), operatorPanel_(core, *this) {
  setObjectName(QStringLiteral("FrmMain"));
  buildControls();
  buildMenus();
  controls::ApplyDesktopKeys(*this);
  // Fonts settle when the controls are polished; lines added before that would keep the old.
  ensurePolished();
  // Runs after buildControls because showCount captures the label pointers as they are at connect
  // time; connecting earlier would bind null labels.
  connectServer();
}

TFrmMain::~TFrmMain() {
  // The server outlives its window: nothing it does afterwards may reach the controls.
  disconnect(&core_.log(), nullptr, this, nullptr);
  disconnect(&core_.sendLink(), nullptr, this, nullptr);
  disconnect(&core_.receiveLink(), nullptr, this, nullptr);
  disconnect(&core_.clientLink(), nullptr, this, nullptr);
  disconnect(&core_, nullptr, this, nullptr);
  // Drops the socket-log callbacks, which capture this, so the core cannot call them after the
  // window is gone.
  core_.SetSocketLog({});
}

void TFrmMain::connectServer() {
  connect(&core_.log(), &logging::ServerLog::linesAdded, this, &TFrmMain::showLogLines);

  // Makes a slot that writes an int into the given label, so one lambda serves all four counters.
  const auto showCount = [](QLabel* label) {
    return [label](int count) { label->setText(QString::number(count)); };
  };
  const links::SendLink* send = &core_.sendLink();
  connect(send, &links::SendLink::sentCountChanged, this, showCount(lbSndCnt));
  connect(send, &links::SendLink::waitingCountChanged, this, showCount(lbSndWaitCnt));
  connect(send, &links::SendLink::messageWritten, this,
          [this](const QDateTime& at, const QByteArray& kindName) {
            lbSndDetail->setText(qs(LastMessageText(at, kindName.toStdString())));
            lbSndStat->setText(qs(SentStateText()));
          });
  const links::ReceiveLink* receive = &core_.receiveLink();
  connect(receive, &links::ReceiveLink::receivedCountChanged, this, showCount(lbRcvCnt));
  connect(receive, &links::ReceiveLink::waitingCountChanged, this, showCount(lbRcvWaitCnt));
  connect(receive, &links::ReceiveLink::messageAccepted, this,
          [this](const QDateTime& at, const QByteArray& kindName, const QByteArray& response) {
            lbRcvDetail->setText(qs(LastMessageText(at, kindName.toStdString())));
            lbRcvStat->setText(qs(ReceivedStateText(response.toStdString())));
          });

  const auto addSocketLine = [this](links::SocketEvent event, int count) {
    Memo2->appendPlainText(qs(SocketLogText(event, count)));
  };
  connect(send, &links::SendLink::socketEvent, this, addSocketLine);
  connect(receive, &links::ReceiveLink::socketEvent, this, addSocketLine);
  // The core reads the socket log through these two callbacks: a line count and a clear. An empty
  // QPlainTextEdit still holds one block, so blockCount alone would report 1; the isEmpty check
  // makes it 0.
  core_.SetSocketLog({[this] { return Memo2->document()->isEmpty() ? 0 : Memo2->blockCount(); },
                      [this] { Memo2->clear(); }});

  userList_ = new UserListModel(this);
  cb_UserList->setModel(userList_);
  // Each change reloads the whole list and moves the selection back to the first row.
  connect(&core_.clientLink(), &clients::ClientLink::listedUsersChanged, this, [this] {
    userList_->SetUsers(core_.clientLink().ListedUsers());
    cb_UserList->setCurrentIndex(0);
  });

  // The clock text always goes to status panel 1.
  connect(&core_, &app::ServerCore::clockTextChanged, this,
          [this](const QByteArray& text) { statusPanels_[1]->setText(qs(text.toStdString())); });
}

void TFrmMain::buildControls() {
  setFont(WindowFont(font()));
  setWindowTitle(qs(app::BuiltInCaption()));
  resize(900, 660);

  auto* central = new QWidget;
  auto* layout = new QVBoxLayout(central);

  lb_SMS = new QLabel(qs("★ SMS 가입업체 ★"_cp949));
  lb_SMS->setObjectName(QStringLiteral("lb_SMS"));
  lb_SMS->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
  // Stays hidden until ShowSmsMember(true).
  lb_SMS->hide();
  layout->addWidget(lb_SMS);

  auto* top = new QHBoxLayout;
  sgBankStat = new QTableWidget;
  sgBankStat->setObjectName(QStringLiteral("sgBankStat"));
  SetUpBankGrid(*sgBankStat);
  sgBankStat->setMinimumWidth(100 + 120 + 119 + 66 + 4);
  top->addWidget(sgBankStat, 1);

  auto* panels = new QVBoxLayout;
  // The send and the receive panel: counts, then the last message and its state.
  const StatusRow sendRows[] = {{"송 신  자 료", "lbSndCnt", &lbSndCnt, true},
                                {"송신대기자료", "lbSndWaitCnt", &lbSndWaitCnt, true},
                                {"최근송신내역", "lbSndDetail", &lbSndDetail, false},
                                {"최근송신상태", "lbSndStat", &lbSndStat, false}};
  const StatusRow receiveRows[] = {{"수 신  자 료", "lbRcvCnt", &lbRcvCnt, true},
                                   {"수신처리대기자료", "lbRcvWaitCnt", &lbRcvWaitCnt, true},
                                   {"최근수신내역", "lbRcvDetail", &lbRcvDetail, false},
                                   {"최근수신상태", "lbRcvStat", &lbRcvStat, false}};
  panels->addWidget(statusPanel(sendRows));
  panels->addWidget(statusPanel(receiveRows));

  auto* users = new QHBoxLayout;
  users->addWidget(new QLabel(qs("접속한 사용자 "_cp949)));
  cb_UserList = new QComboBox;
  cb_UserList->setObjectName(QStringLiteral("cb_UserList"));
  cb_UserList->setMinimumWidth(160);
  users->addWidget(cb_UserList, 1);
  btn_killUser = new QPushButton(qs("사용자 접속 해제"_cp949));
  btn_killUser->setObjectName(QStringLiteral("btn_killUser"));
  connect(btn_killUser, &QPushButton::clicked, this, &TFrmMain::btn_killUserClick);
  users->addWidget(btn_killUser);
  panels->addLayout(users);
  panels->addStretch(1);
  top->addLayout(panels);
  layout->addLayout(top, 3);

  Memo1 = makeMemo("Memo1");
  layout->addWidget(Memo1, 4);
  Memo2 = makeMemo("Memo2");
  layout->addWidget(Memo2, 2);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btn_AppClose = new QPushButton(qs("종    료"_cp949));
  btn_AppClose->setObjectName(QStringLiteral("btn_AppClose"));
  btn_AppClose->setMinimumWidth(100);
  connect(btn_AppClose, &QPushButton::clicked, this, &TFrmMain::btn_AppCloseClick);
  buttons->addWidget(btn_AppClose);
  layout->addLayout(buttons);

  setCentralWidget(central);

  // Over the other controls, placed when shown; start-up hides it.
  pnl_confirm = new LoginPanel(operatorPanel_, central);
  pnl_confirm->hide();

  for (int index = 0; index < 2; ++index) {
    statusPanels_[index] = new QLabel;
    statusPanels_[index]->setMinimumWidth(120);
    // The stretch is the index: panel 0 keeps its size, and panel 1 takes the width left over,
    // both at least 120 pixels wide.
    statusBar()->addWidget(statusPanels_[index], index);
  }
}

void TFrmMain::buildMenus() {
  // Every menu item, on the bar and in the pop-up, goes through operatorPanel_.Choose.
  const ChooseCommand choose = [this](app::MenuCommand command) { operatorPanel_.Choose(command); };
  BuildMenu(*menuBar(), MainMenuEntries(), choose);
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  BuildMenu(*PopupMenu1, PopupMenuEntries(), choose);
  // A custom menu replaces the memo's own context menu; the click point comes in viewport
  // coordinates, hence the mapping to global.
  Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Memo1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupMenu1->popup(Memo1->viewport()->mapToGlobal(at)); });
}

void TFrmMain::FormCreate() {
  // busy_ covers Start's modal boxes, so a CloseConfirmed that arrives meanwhile is only recorded
  // and then replayed by runPendingClose.
  busy_ = true;
  core_.Start(*this);
  busy_ = false;
  runPendingClose();
}

void TFrmMain::FormClose(CloseAction& Action) {
  // Once the core is closed, Action stays kClose, with no second question and no second shutdown.
  if (core_.state() == app::ServerCore::State::kClosed) return;
  // closeConfirmed_ comes from CloseConfirmed and skips the question.
  if (!closeConfirmed_ && !core_.ConfirmClose(*this)) {
    Action = CloseAction::kNone;
    return;
  }
  core_.ShutDown();
}

// Goes through closeEvent and FormClose like any other close.
void TFrmMain::btn_AppCloseClick() { close(); }

void TFrmMain::CloseConfirmed() {
  closeConfirmed_ = true;
  if (busy_) {
    // A modal box of start-up or of the close questions is open: the server is half made or
    // half asked. Close once that has ended.
    closePending_ = true;
    return;
  }
  close();
}

void TFrmMain::runPendingClose() {
  if (!closePending_) return;
  closePending_ = false;
  // From the event loop: a close inside closeEvent would be ignored.
  QTimer::singleShot(0, this, [this] { close(); });
}

void TFrmMain::closeEvent(QCloseEvent* event) {
  // kClose unless FormClose turns it to kNone.
  CloseAction action = CloseAction::kClose;
  busy_ = true;
  try {
    FormClose(action);
  } catch (const std::exception&) {
    // A close that fails ends the application all the same.
    action = CloseAction::kClose;
    QCoreApplication::quit();
  }
  busy_ = false;
  // Declined: the window stays, and a CloseConfirmed that came during the question is replayed
  // now.
  if (action == CloseAction::kNone) {
    event->ignore();
    runPendingClose();
    return;
  }
  event->accept();
  // Sent only once the close has been accepted.
  emit closed();
}

void TFrmMain::BringToFront() {
  if (headless_) return;
  showNormal();
  raise();
  activateWindow();
}

std::string TFrmMain::statusPanelText(int index) const {
  // Only panels 0 and 1 exist; any other index gives an empty string.
  if (index < 0 || index > 1) return {};
  return text::fromQString(statusPanels_[index]->text());
}

bool TFrmMain::RunDatabaseSettings() {
  if (headless_) return false;  // nobody to fill it in
  // The settings window lives on this stack frame for the modal exec, and frm_databasecfg points
  // to it only while exec runs.
  Tfrm_databasecfg settingsWindow(core_.database().Mydb1(), this);
  frm_databasecfg = &settingsWindow;
  const int result = settingsWindow.exec();
  frm_databasecfg = nullptr;
  // Any other result, such as a cancel, gives false.
  return result == Tfrm_databasecfg::kResultOk;
}

// From the menu the result is not needed.
void TFrmMain::OpenDatabaseSettings() { RunDatabaseSettings(); }

void TFrmMain::HideLoginPanel() { pnl_confirm->HidePanel(); }

void TFrmMain::ShowLoginPanel() { pnl_confirm->ShowPanel(); }

void TFrmMain::ShowCaption(const std::string& caption) { setWindowTitle(qs(caption)); }

void TFrmMain::ShowSmsMember(bool member) { lb_SMS->setVisible(member); }

void TFrmMain::ShowBankGridHeadings() { window::ShowBankGridHeadings(*sgBankStat); }

void TFrmMain::ShowBankStat() { window::ShowBankStat(*sgBankStat, core_.BankList); }

void TFrmMain::ShowStatusPanel(int index, const std::string& text) {
  // Any index other than 0 or 1 is ignored.
  if (index < 0 || index > 1) return;
  statusPanels_[index]->setText(qs(text));
}

void TFrmMain::Minimise() {
  if (headless_) return;
  setWindowState(windowState() | Qt::WindowMinimized);
}

// The number of rows in the user list model.
int TFrmMain::ConnectedUserCount() const { return cb_UserList->count(); }

// With nothing selected, currentData is invalid and an empty id is passed on.
void TFrmMain::btn_killUserClick() {
  // The id's own bytes, not the text shown: an id that is not valid cp949 still comes back.
  const QByteArray userId = cb_UserList->currentData(UserListModel::kUserIdRole).toByteArray();
  core_.clientLink().KillListedUser(userId.toStdString());
}

void TFrmMain::showLogLines(const QStringList& lines) {
  // When Append returns true, the memo is cleared and this batch is not shown; otherwise each line
  // is appended in order.
  if (screenLog_.Append(lines)) {
    Memo1->clear();
    return;
  }
  for (const QString& line : lines) Memo1->appendPlainText(line);
}

}  // namespace kovo::window
