#pragma once
// The look the operator windows share: the font, the heading strip, the gradient buttons in the
// house colours, and the window centred where it opens.

#include <QFont>
#include <string>

class QLabel;
class QPushButton;
class QWidget;

namespace kovo::controls {
class TOrvikButton;
}

namespace kovo::admin {

// One family that holds Hangul first, so a line mixing Korean and Latin is drawn in one face.
QFont HouseFont(QFont base);

// The heading strip at the top of a window; `text` is cp949.
QLabel* MakeHeading(const std::string& text);

// A gradient button in the house style whose end colour shows the press ($C5AC94 while the
// mouse button is down, $5F4934 after); `caption` is cp949.
controls::TOrvikButton* MakeHouseButton(const std::string& caption, const char* objectName);

// A button of a window's toolbar (the master-data and network windows).
QPushButton* MakeToolButton(const QString& caption, const char* objectName);

// Moves `window` to the centre of `over` (its screen when null).
void CentreWindow(QWidget& window, const QWidget* over);

// cp949 <-> the text of a widget.
QString Display(const std::string& cp949);

}  // namespace kovo::admin
