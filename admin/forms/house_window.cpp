/*
 * Helpers that give the operator windows one look: a font whose family list puts Korean-capable
 * faces first, a styled heading label, fixed-size house buttons, toolbar buttons and window
 * centring. Text arrives as cp949 and is turned into a QString by Display before it reaches a
 * widget.
 */
#include "admin/forms/house_window.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <QWidget>

#include "controls/house_style.h"
#include "controls/orvik_button.h"
#include "platform/text.h"

namespace kovo::admin {

QFont HouseFont(QFont base) {
  QStringList families = {QStringLiteral("NanumGothic"), QStringLiteral("Noto Sans CJK KR"),
                          QStringLiteral("UnDotum")};
  // The base font's own families stay as fallbacks after the three, so a system that has none of
  // them still draws in the original face.
  families.append(base.families());
  base.setFamilies(families);
  return base;
}

QLabel* MakeHeading(const std::string& text) {
  auto* heading = new QLabel(Display(text));
  heading->setObjectName(QStringLiteral("lb_heading"));
  heading->setStyleSheet(
      QStringLiteral("background-color: #5F4934; color: white; font-weight: bold; padding: 8px;"));
  return heading;
}

controls::TOrvikButton* MakeHouseButton(const std::string& caption, const char* objectName) {
  auto* button =
      controls::NewHouseButton(Display(caption), objectName, controls::PressColor::kShown);
  button->setFixedSize(80, 26);
  return button;
}

QPushButton* MakeToolButton(const QString& caption, const char* objectName) {
  auto* button = new QPushButton(caption);
  button->setObjectName(QString::fromLatin1(objectName));
  button->setMinimumWidth(64);
  return button;
}

void CentreWindow(QWidget& window, const QWidget* over) {
  if (over != nullptr && over->isVisible()) {
    // Subtracting the window's own centre makes the two centres coincide; for example, with `over`
    // centred at (500,400) and a 330x120 window whose rect centre is (164,59), the window moves to
    // (336,341).
    window.move(over->frameGeometry().center() - window.rect().center());
  } else if (const QScreen* desktop = window.screen()) {
    window.move(desktop->availableGeometry().center() - window.rect().center());
  }
}

QString Display(const std::string& cp949) { return text::toQString(cp949); }

}  // namespace kovo::admin
