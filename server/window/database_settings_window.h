#pragma once
// The database settings window: edits section DATABASE of config.ini and tests it on a
// connection of its own, which replaces the main window's live connection only once it has
// connected. Shown modally; its result is kResultOk only after a save whose connection test
// succeeded, otherwise kResultCancel. It has no title-bar buttons and Escape
// does nothing: it closes through its own buttons.

#include <QDialog>
#include <string>

#include "platform/db.h"

class QLineEdit;
class QPushButton;
class QStatusBar;

namespace kovo::window {

class Tfrm_databasecfg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kResultOk = 1;
  static constexpr int kResultCancel = 2;

  // Fills the edits from config.ini (see FormCreate). `Mydb1` must outlive the window.
  Tfrm_databasecfg(db::Connection& Mydb1, QWidget* parent = nullptr);

  // Focus to the database name.
  void FormActivate();
  void btn_saveClick();
  void btn_cancelClick();
  void btn_closeClick();

  // In screen order.
  QLineEdit* edt_databasename = nullptr;
  QLineEdit* edt_Host = nullptr;
  QLineEdit* edt_User = nullptr;
  QLineEdit* edt_Password = nullptr;
  QLineEdit* edt_port = nullptr;
  QPushButton* btn_save = nullptr;
  QPushButton* btn_cancel = nullptr;
  QPushButton* btn_close = nullptr;
  QStatusBar* StatusBar1 = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // A close from outside the buttons (the window manager) is a cancel.
  void reject() override;

 private:
  void FormCreate();
  void buildControls();

  db::Connection& Mydb1_;
};

}  // namespace kovo::window
