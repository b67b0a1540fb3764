#pragma once
// The main window's two menus as data: the main menu and the pop-up menu of the running log,
// each a list of entries in screen order. An entry is an item that runs a command, a separator
// ("-"), or a bar ("|": a disabled item that the main menu shows between its top items).
// Hidden items are there but cannot be chosen.

#include <QMenu>
#include <QMenuBar>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "server/app/operator_commands.h"

namespace kovo::window {

struct MenuEntry {
  // The captions of the submenus that hold the entry, from the top, joined by ">"; "" for the
  // top level. UTF-8.
  std::string_view submenu;
  std::string_view caption;  // UTF-8
  std::optional<app::MenuCommand> command;
  bool hidden = false;
};

inline constexpr std::string_view kSeparator = "-";
inline constexpr char kSubmenuJoint = '>';

std::span<const MenuEntry> MainMenuEntries();
std::span<const MenuEntry> PopupMenuEntries();

using ChooseCommand = std::function<void(app::MenuCommand)>;

// Fills the menu bar or menu with the entries, in order; choosing an item calls `choose` with
// its command.
void BuildMenu(QMenuBar& bar, std::span<const MenuEntry> entries, const ChooseCommand& choose);
void BuildMenu(QMenu& menu, std::span<const MenuEntry> entries, const ChooseCommand& choose);

}  // namespace kovo::window
