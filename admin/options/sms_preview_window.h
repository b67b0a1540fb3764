#pragma once
// The SMS preview TFrm_Preview: a phone whose screen shows a sample text, and "확   인", which
// closes it. Modal, centred on the window that opens it.

#include <QDialog>
#include <string>

class QPlainTextEdit;
class QPushButton;

namespace kovo::admin {

class TFrm_Preview : public QDialog {
  Q_OBJECT

 public:
  // `sample` is cp949; its line breaks are "\r\n".
  TFrm_Preview(const std::string& sample, QWidget* parent = nullptr);

  QPlainTextEdit* me_sample = nullptr;
  QPushButton* BitBtn1 = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
};

}  // namespace kovo::admin
