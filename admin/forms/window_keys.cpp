/*
 * Installs the shared desktop key handling on a window, plus a filter that lets Escape through
 * only while the Exit button is enabled.
 */
#include "admin/forms/window_keys.h"

#include <QDialog>
#include <QKeyEvent>
#include <QPointer>

#include "controls/desktop_keys.h"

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
      // Returning true stops the Escape before the dialog can reject; with Exit enabled or already
      // deleted, the key passes on.
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  // A QPointer, so a deleted Exit button reads as null instead of dangling.
  QPointer<QWidget> exit_;
};

}  // namespace

void ApplyWindowKeys(QDialog& window, QWidget& exit) {
  controls::ApplyDesktopKeys(window);
  // The filter's parent is the window, so it is deleted with the window.
  window.installEventFilter(new EscapeFollowsExit(exit, &window));
}

}  // namespace kovo::admin
