#pragma once
// The look both programs give their buttons: a vertical gradient from $CFBCA9 to $5F4934, a
// one-pixel frame, the caption at the bottom right in white.

#include <QColor>
#include <QString>

#include "controls/bgr_color.h"
#include "controls/orvik_button.h"

namespace kovo::controls {

inline const QColor kHouseEndColor = BgrColor(0x5F4934);
// EndColor while a button that shows its press is held down.
inline const QColor kHousePressedEndColor = BgrColor(0xC5AC94);

// Every property of the house style; the caption font is `fontPixels` high (13 on the login
// windows, 12 elsewhere).
void ApplyHouseStyle(TOrvikButton& button, int fontPixels = 12);

// The button's EndColor becomes kHousePressedEndColor on every mouse press and
// kHouseEndColor on every release.
void ShowPressedColor(TOrvikButton& button);

enum class PressColor { kNotShown, kShown };

// A new button in the house style, named `objectName`, captioned `caption`; with kShown it
// also shows its press (ShowPressedColor).
TOrvikButton* NewHouseButton(const QString& caption, const char* objectName, PressColor press,
                             int fontPixels = 12, QWidget* parent = nullptr);

}  // namespace kovo::controls
