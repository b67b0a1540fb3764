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

// Presses the push button that has the focus when Enter reaches it. A button that is not
// auto-default ignores Enter itself.
class EnterPressesButton : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      auto* button = qobject_cast<QPushButton*>(watched);
      if (button != nullptr && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        button->click();
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

void ApplyWindowKeys(QDialog& window, QWidget& exit) {
  // A dialog makes its first auto-default button the default one, and an auto-default button
  // the default while it has the focus; the default one Enter presses from wherever the focus
  // is. So no button is auto-default, and Enter presses the focused one by the filter.
  auto* enter = new EnterPressesButton(&window);
  for (QPushButton* button : window.findChildren<QPushButton*>()) {
    button->setAutoDefault(false);
    button->setDefault(false);
    button->installEventFilter(enter);
  }
  window.installEventFilter(new EscapeFollowsExit(exit, &window));
}

}  // namespace kovo::admin
