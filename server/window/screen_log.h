#pragma once
// The on-screen log's rule, shared by the main window and its tests: new lines are appended, and
// when the screen then holds more than 1000 lines it is cleared completely, the new lines
// included (the daily file keeps everything). A text with line breaks counts as several lines,
// as the screen shows it.

#include <QStringList>

namespace kovo::window {

class ScreenLog {
 public:
  static constexpr int kMaxLines = 1000;

  // Counts `lines` in. True when the screen must be cleared instead of showing them.
  bool Append(const QStringList& lines);
  // Lines the screen holds now.
  int lineCount() const { return lineCount_; }
  void Clear() { lineCount_ = 0; }

 private:
  int lineCount_ = 0;
};

}  // namespace kovo::window
