#pragma once
// The one place where the operator windows are joined to the main window: for each kind of
// app::OperatorWindow whose window is built, one hook that creates it anew, owned by the main
// window, shows it modally and returns once it has closed. The menus and the login panel
// decide when a window opens (its login, its database check); the hook only opens it. A kind
// without a hook logs "<class> window not available" when chosen and opens nothing.

#include "server/window/main_window.h"

namespace kovo::program {

void SetOperatorWindows(window::TFrmMain& main);

}  // namespace kovo::program
