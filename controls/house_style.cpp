/*
 * Gives TOrvikButton instances the shared look and builds new ones with it. NewHouseButton names
 * and captions a button, then styles it, and can also wire the press colour.
 */
#include "controls/house_style.h"

#include <QFont>
#include <QPalette>

namespace kovo::controls {

void ApplyHouseStyle(TOrvikButton& button, int fontPixels) {
  button.setBtnHiliteClr(BgrColor(0xDDDDDD));
  button.setBtnShadowClr(BgrColor(0x5F4934));
  button.setBeginColor(BgrColor(0xCFBCA9));
  button.setEndColor(kHouseEndColor);
  button.setSwapColors(false);
  // The button draws gsVertical as DrawGradient style 2, BeginColor at the top and EndColor at the
  // bottom.
  button.setGradientStyle(gsVertical);
  button.setHTextLayout(tlRight);
  button.setVTextLayout(tlBottom);
  button.setFrameSize(1);
  button.setDisableColor(BgrColor(0x909090));
  QFont font = button.font();
  font.setPixelSize(fontPixels);
  button.setFont(font);
  QPalette colors = button.palette();
  colors.setColor(QPalette::ButtonText, Qt::white);
  button.setPalette(colors);
  button.setFocusPolicy(Qt::StrongFocus);
}

void ShowPressedColor(TOrvikButton& button) {
  // The button itself is the context object, so both connections end with it and the captured
  // reference never outlives it.
  QObject::connect(&button, &TOrvikButton::OnMouseDown, &button,
                   [&button] { button.setEndColor(kHousePressedEndColor); });
  QObject::connect(&button, &TOrvikButton::OnMouseUp, &button,
                   [&button] { button.setEndColor(kHouseEndColor); });
}

TOrvikButton* NewHouseButton(const QString& caption, const char* objectName, PressColor press,
                             int fontPixels, QWidget* parent) {
  // With a parent the button belongs to it; with none the caller owns it.
  auto* button = new TOrvikButton(parent);
  button->setObjectName(QString::fromLatin1(objectName));
  button->setCaption(caption);
  ApplyHouseStyle(*button, fontPixels);
  if (press == PressColor::kShown) ShowPressedColor(*button);
  return button;
}

}  // namespace kovo::controls
