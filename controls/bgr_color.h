#pragma once
// Colours written the way the programs' window descriptions hold them: $BBGGRR, red in the low
// byte. BgrColor(0x5F4934) is red 0x34, green 0x49, blue 0x5F.

#include <QColor>
#include <cstdint>

namespace kovo::controls {

inline QColor BgrColor(std::uint32_t bgr) {
  return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                static_cast<int>((bgr >> 16) & 0xFF));
}

}  // namespace kovo::controls
