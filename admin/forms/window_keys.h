#pragma once
// Enter and Escape in the operator windows that edit tables and options.
//
// Enter on a focused push button presses it, as on the desktop. No button is the window's
// default, so Enter elsewhere presses none: it does what the window's own Enter rules say
// (EnterMovesFocus), and in a grid, a list or an entry without a rule nothing. Escape closes
// the window only while its Exit button is enabled, as a click on Exit could; while an edit is
// open (Exit disabled) it does nothing.

class QDialog;
class QWidget;

namespace kovo::admin {

// Applies both to `window`, whose push buttons must exist already; `exit` is its Exit button.
void ApplyWindowKeys(QDialog& window, QWidget& exit);

}  // namespace kovo::admin
