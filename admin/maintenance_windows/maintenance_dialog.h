#pragma once
// What every maintenance window does around its own controls.

#include <QDialog>

namespace kovo::admin {

// A modal window in the windows' font that, the first time it is shown, centres itself on its
// parent and runs FormActivate. While a run goes on it shows the wait cursor (message boxes
// keep their own).
class MaintenanceDialog : public QDialog {
  Q_OBJECT

 public:
  virtual void FormActivate() = 0;

 protected:
  explicit MaintenanceDialog(const char* objectName, QWidget* parent);

  void showBusy(bool running);
  void showEvent(QShowEvent* event) override;

 private:
  bool activated_ = false;
};

}  // namespace kovo::admin
