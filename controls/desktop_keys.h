#pragma once
// The keys of every window of both programs, as on the desktop they were made for.
//
// Enter (either key) on a focused push button presses it, and no push button is a default one,
// so Enter elsewhere presses none and does what the window's own rules say (the gradient button
// presses itself). Tab and Shift+Tab leave a grid for the window's next or previous control;
// the arrow keys move within it.

class QWidget;

namespace kovo::controls {

// Applies both to the push buttons and the grids that `window` holds at the time of the call.
void ApplyDesktopKeys(QWidget& window);

}  // namespace kovo::controls
