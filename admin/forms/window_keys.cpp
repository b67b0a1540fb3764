#include "admin/forms/window_keys.h"

#include <QDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>

namespace kovo::admin {
namespace {

// Swallows an Escape that reaches the window while its Exit button is disabled.
class EscapeFollowsExit : public QObject {
 public:
  EscapeFollowsExit(QWidget& exit, QObject* parent) : QObject(parent), exit_(&exit) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && exit_ != nullptr &&
        !exit_->isEnabled()) {
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QPointer<QWidget> exit_;
};

}  // namespace

void ApplyWindowKeys(QDialog& window, QWidget& exit) {
  // A dialog makes its first auto-default button the default one, which Enter presses from
  // wherever the focus is.
  for (QPushButton* button : window.findChildren<QPushButton*>()) {
    button->setAutoDefault(false);
    button->setDefault(false);
  }
  window.installEventFilter(new EscapeFollowsExit(exit, &window));
}

}  // namespace kovo::admin
