#pragma once
// The server's main window: a view over the server (ServerCore), which the program owns and
// which outlives the window. It shows the server's state: the caption, the bank grid, the
// running log, the socket log, the connected users, the send and receive counters and the
// status bar, and turns the operator's buttons and menus into the server's commands. FormCreate
// starts the server, FormClose asks and shuts it down.
//
// The main menu and the running log's pop-up menu (operator_menus.h) run their commands through
// the operator panel (app::OperatorPanel): the business-day commands, the database settings
// window, the payee migration, the close, and the operator windows, seven of them only after a
// login on the panel pnl_confirm. The operator windows come from outside the server: each
// opens through the hook SetWindowOpener gave its kind.
//
// Headless (tests without a desktop): the window is never shown, the database settings window
// is not offered (start-up takes it as cancelled) and requests to come to the front are
// ignored.

#include <QMainWindow>
#include <QStringList>
#include <string>
#include <utility>

#include "server/app/operator_panel.h"
#include "server/app/server_core.h"
#include "server/app/server_screen.h"
#include "server/window/screen_log.h"
#include "server/window/user_list_model.h"

class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace kovo::window {

class LoginPanel;
class Tfrm_databasecfg;

class TFrmMain : public QMainWindow, public app::ServerScreen, public app::OperatorScreen {
  Q_OBJECT

 public:
  explicit TFrmMain(app::ServerCore& core, QWidget* parent = nullptr);
  ~TFrmMain() override;

  void setHeadless(bool headless) { headless_ = headless; }
  bool headless() const { return headless_; }

  app::ServerCore& core() { return core_; }

  // Start-up; the window stays up whatever becomes of it.
  void FormCreate();

  enum class CloseAction { kNone, kClose };
  // Asks (unless the close was already confirmed) and shuts the server down. Action kNone
  // keeps the window open with everything running.
  void FormClose(CloseAction& Action);
  // The close button "종    료": asks the window to close.
  void btn_AppCloseClick();
  // A close that needs no questions (SIGTERM, SIGINT): shuts down in order and closes. While
  // start-up or a close question is running it waits until that has ended.
  void CloseConfirmed();
  // A later copy of the program asked for this window: normal size, on top, active.
  void BringToFront();

  // The model of cb_UserList, mirrored from the client link's listed users.
  UserListModel& userList() { return *userList_; }

  // Status bar panels 0 and 1 (cp949).
  std::string statusPanelText(int index) const;

  // The button "사용자 접속 해제": forces the user selected in cb_UserList off.
  void btn_killUserClick();

  // The hook that opens an operator window of `window`'s kind from the menus and the login
  // panel; an empty one (the default) leaves it not available. Set by the program.
  void SetWindowOpener(app::OperatorWindow window, app::OperatorWindowOpener opener) {
    operatorPanel_.SetWindowOpener(window, std::move(opener));
  }
  app::OperatorPanel& operatorPanel() { return operatorPanel_; }

  // Controls, under the names the handlers use.
  QLabel* lb_SMS = nullptr;
  QTableWidget* sgBankStat = nullptr;
  QLabel* lbSndCnt = nullptr;
  QLabel* lbSndWaitCnt = nullptr;
  QLabel* lbSndDetail = nullptr;
  QLabel* lbSndStat = nullptr;
  QLabel* lbRcvCnt = nullptr;
  QLabel* lbRcvWaitCnt = nullptr;
  QLabel* lbRcvDetail = nullptr;
  QLabel* lbRcvStat = nullptr;
  QComboBox* cb_UserList = nullptr;
  QPushButton* btn_killUser = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  QPlainTextEdit* Memo2 = nullptr;
  QPushButton* btn_AppClose = nullptr;
  // The login panel, hidden between uses, and the pop-up menu of Memo1.
  LoginPanel* pnl_confirm = nullptr;
  QMenu* PopupMenu1 = nullptr;

  // The settings window while it is open (start-up or menu), else nullptr.
  Tfrm_databasecfg* frm_databasecfg = nullptr;

  // ServerScreen.
  bool RunDatabaseSettings() override;
  void HideLoginPanel() override;
  void ShowCaption(const std::string& caption) override;
  void ShowSmsMember(bool member) override;
  void ShowBankGridHeadings() override;
  void ShowBankStat() override;
  void ShowStatusPanel(int index, const std::string& text) override;
  void Minimise() override;
  int ConnectedUserCount() const override;

  // OperatorScreen.
  void ShowLoginPanel() override;
  void OpenDatabaseSettings() override;
  void CloseMainWindow() override { btn_AppCloseClick(); }

 signals:
  // The server has shut down and the window has closed.
  void closed();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildControls();
  void buildMenus();
  // The server's objects to the controls that show them.
  void connectServer();
  void showLogLines(const QStringList& lines);
  void runPendingClose();

  app::ServerCore& core_;
  app::OperatorPanel operatorPanel_;
  ScreenLog screenLog_;
  UserListModel* userList_ = nullptr;  // cb_UserList's model
  QLabel* statusPanels_[2] = {nullptr, nullptr};
  bool headless_ = false;
  bool closeConfirmed_ = false;
  bool busy_ = false;  // FormCreate or FormClose on the stack
  bool closePending_ = false;
};

}  // namespace kovo::window
