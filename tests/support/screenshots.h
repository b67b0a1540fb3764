#pragma once
// Pictures of windows for a developer to look at (scripts/screenshot runs the *_screenshots_test
// programs under Xvfb). They are written only when KOVO_SCREENSHOT_DIR names a folder.

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <optional>

namespace kovo {

inline std::optional<QDir> ScreenshotFolder() {
  const char* target = std::getenv("KOVO_SCREENSHOT_DIR");
  if (target == nullptr || *target == '\0') return std::nullopt;
  return QDir(QString::fromLocal8Bit(target));
}

// Shows the widget, lets it settle and saves it as `name` (a .png file) in `folder`.
inline bool SaveScreenshot(QWidget& widget, const QDir& folder, const char* name) {
  widget.show();
  if (!QTest::qWaitForWindowExposed(&widget)) return false;
  QTest::qWait(200);
  return widget.grab().save(folder.filePath(QString::fromLatin1(name)));
}

// What the screen shows over `widget`'s window and over the menus open beside it, saved as
// `name`: a menu is a window of its own, which a grab of the widget leaves out.
inline bool SaveScreenWithMenus(QWidget& widget, const QDir& folder, const char* name) {
  QTest::qWait(300);
  QRect area = widget.window()->frameGeometry();
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (qobject_cast<QMenu*>(top) != nullptr && top->isVisible()) area |= top->frameGeometry();
  }
  QScreen* screen = widget.screen();
  if (screen == nullptr) return false;
  return screen->grabWindow(0, area.x(), area.y(), area.width(), area.height())
      .save(folder.filePath(QString::fromLatin1(name)));
}

// Saves what a shown widget draws at this moment, without waiting: for a window caught in the
// middle of a run.
inline bool SaveGrab(QWidget& widget, const QDir& folder, const char* name) {
  return widget.grab().save(folder.filePath(QString::fromLatin1(name)));
}

}  // namespace kovo
