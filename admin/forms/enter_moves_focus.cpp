#include "admin/forms/enter_moves_focus.h"

#include <QKeyEvent>

namespace kovo::admin {

void EnterMovesFocus::watch(QWidget* control) {
  targets_[control] = nullptr;
  control->installEventFilter(this);
}

void EnterMovesFocus::watch(QWidget* control, QWidget* target) {
  targets_[control] = target;
  control->installEventFilter(this);
}

bool EnterMovesFocus::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
  const int key = static_cast<QKeyEvent*>(event)->key();
  if (key != Qt::Key_Return && key != Qt::Key_Enter) return QObject::eventFilter(watched, event);
  const auto found = targets_.find(watched);
  if (found == targets_.end()) return QObject::eventFilter(watched, event);
  if (QWidget* target = found->second) {
    target->setFocus(Qt::TabFocusReason);
  } else if (auto* control = qobject_cast<QWidget*>(watched)) {
    // The next control that can take the focus, as Tab would choose it. A part that hands its
    // focus on (the edit inside a time picker) is passed over, or the focus would stay put.
    QWidget* next = control->nextInFocusChain();
    while (next != control &&
           !(next->isEnabled() && next->isVisibleTo(control->window()) &&
             (next->focusPolicy() & Qt::TabFocus) && next->focusProxy() == nullptr)) {
      next = next->nextInFocusChain();
    }
    next->setFocus(Qt::TabFocusReason);
  }
  return true;
}

}  // namespace kovo::admin
