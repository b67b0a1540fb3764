#pragma once
// The server's main window. It owns the server (ServerCore) and shows its state: the caption,
// the bank grid, the running log, the socket log, the connected users, the send and receive
// counters and the status bar. FormCreate starts the server, FormClose asks and shuts it down.
//
// Headless (no desktop): the window is never shown, the database settings window is not
// offered (start-up takes it as cancelled) and requests to come to the front are ignored.

#include <QMainWindow>
#include <QStringList>
#include <string>

#include "server/app/server_core.h"
#include "server/app/server_screen.h"
#include "server/logging/screen_log.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace kovo::window {

class Tfrm_databasecfg;

class TFrmMain : public QMainWindow, public app::ServerScreen {
  Q_OBJECT

 public:
  explicit TFrmMain(QWidget* parent = nullptr);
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

  // Status bar panels 0 and 1 (cp949).
  std::string statusPanelText(int index) const;

  // The send dispatcher, as the server's routines call it on the main window.
  bool CreatSendData(const std::string& upcode, const std::string& userId, const std::string& SrtNo,
                     const std::string& EndNo, const std::string& sendTime) {
    return core_.CreatSendData(upcode, userId, SrtNo, EndNo, sendTime);
  }
  // The button "사용자 접속 해제": forces the user selected in cb_UserList off.
  void btn_killUserClick();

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

  // The settings window while it is open (start-up or menu), else nullptr.
  Tfrm_databasecfg* frm_databasecfg = nullptr;

  // ServerScreen.
  bool RunDatabaseSettings() override;
  void HideLoginPanel() override;
  void ShowCaption(const std::string& caption) override;
  void ShowBankGridHeadings() override;
  void ShowBankStat() override;
  void ShowStatusPanel(int index, const std::string& text) override;
  void Minimise() override;
  int ConnectedUserCount() const override;

 signals:
  // The server has shut down and the window has closed.
  void closed();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildControls();
  // The server's objects to the controls that show them.
  void connectServer();
  void showLogLines(const QStringList& lines);
  void runPendingClose();

  app::ServerCore core_;
  logging::ScreenLog screenLog_;
  QLabel* statusPanels_[2] = {nullptr, nullptr};
  bool headless_ = false;
  bool closeConfirmed_ = false;
  bool busy_ = false;  // FormCreate or FormClose on the stack
  bool closePending_ = false;
};

}  // namespace kovo::window
