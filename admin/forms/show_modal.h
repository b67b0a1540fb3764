#pragma once
// Opening an operator window from its menu item: made anew, shown modally over the main window,
// destroyed when it closes. A window whose tables cannot be read at creation does not open; the
// database's error text is shown instead, as the main window's other failures are.

#include <QWidget>
#include <utility>

#include "platform/db.h"
#include "platform/dialogs.h"

namespace kovo::admin {

// Window(args..., parent).exec().
template <typename Window, typename... Args>
void ShowModal(QWidget* parent, Args&&... args) {
  try {
    Window window(std::forward<Args>(args)..., parent);
    window.exec();
  } catch (const db::Error& error) {
    dialogs().message(error.what());
  }
}

}  // namespace kovo::admin
