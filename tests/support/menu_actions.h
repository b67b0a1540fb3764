#pragma once
// Finding a menu item as an operator would: through the captions of its submenus, then its own.

#include <QAction>
#include <QList>
#include <QMenu>
#include <string_view>

namespace kovo {

// The item `caption` under the submenus named by `submenu` (captions joined by ">", "" for the
// top level) among `top`, the actions of a menu bar or menu; nullptr when there is none.
// Captions are UTF-8.
inline QAction* FindMenuAction(QList<QAction*> top, std::string_view submenu,
                               std::string_view caption) {
  const auto find = [](const QList<QAction*>& actions, std::string_view text) -> QAction* {
    for (QAction* action : actions) {
      if (action->text().toStdString() == text) return action;
    }
    return nullptr;
  };
  while (!submenu.empty()) {
    const std::size_t joint = submenu.find('>');
    QAction* holder = find(top, submenu.substr(0, joint));
    if (holder == nullptr || holder->menu() == nullptr) return nullptr;
    top = holder->menu()->actions();
    submenu = joint == std::string_view::npos ? std::string_view() : submenu.substr(joint + 1);
  }
  return find(top, caption);
}

}  // namespace kovo
