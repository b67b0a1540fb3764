#pragma once
// Enter and Escape in the operator windows that edit tables and options.
//
// Enter does what the window's own Enter rules say (EnterMovesFocus) and presses no push
// button: none of them is a default button, so Enter in a grid, a list or an entry without a
// rule does nothing. Escape closes the window only while its Exit button is enabled, as a
// click on Exit could; while an edit is open (Exit disabled) it does nothing.

class QDialog;
class QWidget;

namespace kovo::admin {

// Applies both to `window`, whose push buttons must exist already; `exit` is its Exit button.
void ApplyWindowKeys(QDialog& window, QWidget& exit);

}  // namespace kovo::admin
