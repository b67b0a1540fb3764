#pragma once
// The import tool's main window: a heading, the grid of payees and four buttons, as a view over
// PayeeImportTool. Creating it shows nothing; FormCreate runs the login. Closing it frees the
// payee list and closes the connection.
//
// Headless (no desktop): the login is confirmed once with its first name ("KOVOMS"), as an
// operator who confirms would; when that connection is refused the program ends.

#include <QWidget>
#include <chrono>

#include "payee_import/payee_import_tool.h"

class QTableWidget;

namespace kovo::controls {
class TOrvikButton;
}

namespace kovo::payee {

class Tkv_login_frm;

class Tkv_Mainfrm : public QWidget {
  Q_OBJECT

 public:
  Tkv_Mainfrm(Tdm& dm, LogFunction log, QWidget* parent = nullptr);

  PayeeImportTool& tool() { return tool_; }

  void setHeadless(bool headless) { headless_ = headless; }
  // How long the emptied grid stays before a load goes on (1 s; tests set 0).
  void setPauseAfterClear(std::chrono::milliseconds pause) { pauseAfterClear_ = pause; }

  void FormCreate();
  void btn_filereadClick();
  void btn_databasereadClick();
  void btn_databaseChgClick();
  void btn_closeClick();

  // The login's "종료": the program ends (at once when its event loop runs, else before it
  // starts: see terminated()).
  void Terminate(int exitCode = 0);
  bool terminated() const { return terminated_; }
  int exitCode() const { return exitCode_; }

  // Each login window as it is created, before it is shown (tests answer it from here).
  std::function<void(Tkv_login_frm&)> loginCreated;

  QTableWidget* grid = nullptr;
  controls::TOrvikButton* btn_databaseChg = nullptr;
  controls::TOrvikButton* btn_fileread = nullptr;
  controls::TOrvikButton* btn_databaseread = nullptr;
  controls::TOrvikButton* btn_close = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void buildControls();
  // Puts the tool's grid rows on the screen.
  void ShowGrid();
  bool runLogin();

  Tdm& dm_;
  PayeeImportTool tool_;
  bool headless_ = false;
  bool terminated_ = false;
  bool closed_ = false;
  int exitCode_ = 0;
  std::chrono::milliseconds pauseAfterClear_{1000};
};

}  // namespace kovo::payee
