#pragma once
// Enter, Tab and Escape in the operator windows that edit tables and options.
//
// The keys of every window (controls::ApplyDesktopKeys): Enter on a focused push button presses
// it and no button is the window's default, so Enter elsewhere does what the window's own Enter
// rules say (EnterMovesFocus), and in a grid, a list or an entry without a rule nothing; Tab
// leaves a grid. Escape closes the window only while its Exit button is enabled, as a click on
// Exit could; while an edit is open (Exit disabled) it does nothing.

class QDialog;
class QWidget;

namespace kovo::admin {

// Applies them to `window`, whose push buttons and grids must exist already; `exit` is its Exit
// button.
void ApplyWindowKeys(QDialog& window, QWidget& exit);

}  // namespace kovo::admin
