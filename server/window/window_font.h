#pragma once
// The font of the server's windows: one family that holds Hangul first, so a line mixing Korean
// and Latin text is drawn in one face instead of two of different size.

#include <QFont>
#include <QStringList>

namespace kovo::window {

inline QFont WindowFont(QFont base) {
  QStringList families = {QStringLiteral("NanumGothic"), QStringLiteral("Noto Sans CJK KR"),
                          QStringLiteral("UnDotum")};
  families.append(base.families());
  base.setFamilies(families);
  return base;
}

}  // namespace kovo::window
