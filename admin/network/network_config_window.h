#pragma once
// The network configuration window Tfrm_AppCfg, a view over NetworkConfigForm: a toolbar (Edit,
// Save, Cancel, Exit), and the entries of the config row in three groups. The entry panel is
// enabled only while editing.

#include <QDialog>
#include <functional>
#include <map>
#include <string>

#include "admin/network/network_config_form.h"

class QLineEdit;
class QPushButton;
class QTimeEdit;
class QWidget;

namespace kovo::admin {

class Tfrm_AppCfg : public QDialog {
  Q_OBJECT

 public:
  // Reads the table (NetworkConfigForm::FormCreate); db::Error passes on.
  Tfrm_AppCfg(TableWindowContext context, QWidget* parent = nullptr);
  // `saved` runs after every save that went through, for the server to take up at once what it
  // can.
  Tfrm_AppCfg(TableWindowContext context, std::function<void()> saved, QWidget* parent = nullptr);

  NetworkConfigForm& form() { return form_; }
  // The entry of `column` ("SERVERIP", ...).
  QLineEdit* entry(const std::string& column) const { return entries_.at(column); }

  void btn_EditClick();
  void btn_SaveClick();
  void btn_CancelClick();
  void btn_ExitClick();

  QPushButton* btn_Edit = nullptr;
  QPushButton* btn_Save = nullptr;
  QPushButton* btn_Cancel = nullptr;
  QPushButton* btn_Exit = nullptr;
  QWidget* pnl_entries = nullptr;
  QTimeEdit* dt_Start = nullptr;
  QTimeEdit* dt_End = nullptr;

 private:
  void buildControls();
  // Puts the form's state on the controls.
  void ShowForm();

  NetworkConfigForm form_;
  std::function<void()> saved_;
  std::map<std::string, QLineEdit*> entries_;
  bool showing_ = false;
};

// Opens the window modally over `parent` (the main window); `saved` as for the window.
void ShowNetworkConfigWindow(const TableWindowContext& context, QWidget* parent,
                             std::function<void()> saved = {});

}  // namespace kovo::admin
