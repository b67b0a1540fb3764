#pragma once
// Pictures of windows for a developer to look at (scripts/screenshot runs the *_screenshots_test
// programs under Xvfb). They are written only when KOVO_SCREENSHOT_DIR names a folder.

#include <QDir>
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

// Saves what a shown widget draws at this moment, without waiting: for a window caught in the
// middle of a run.
inline bool SaveGrab(QWidget& widget, const QDir& folder, const char* name) {
  return widget.grab().save(folder.filePath(QString::fromLatin1(name)));
}

}  // namespace kovo
