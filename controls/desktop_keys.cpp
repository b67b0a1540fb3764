#include "controls/desktop_keys.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>

namespace kovo::controls {
namespace {

// Presses the push button that has the focus when Enter reaches it. A button that is not
// auto-default, as outside dialogs every button is, ignores Enter itself.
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

void ApplyDesktopKeys(QWidget& window) {
  // A dialog makes its first auto-default button the default one, and an auto-default button
  // the default while it has the focus; the default one Enter presses from wherever the focus
  // is. So no button is auto-default, and Enter presses the focused one by the filter.
  auto* enter = new EnterPressesButton(&window);
  for (QPushButton* button : window.findChildren<QPushButton*>()) {
    button->setAutoDefault(false);
    button->setDefault(false);
    button->installEventFilter(enter);
  }
  // A grid walks Tab from cell to cell and wraps around, so Tab would never leave it.
  for (QTableView* grid : window.findChildren<QTableView*>()) grid->setTabKeyNavigation(false);
}

}  // namespace kovo::controls
