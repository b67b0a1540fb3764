#include "server/window/screen_log.h"

namespace kovo::window {
namespace {

// CR LF, CR or LF each end a line.
int screenLines(const QString& text) {
  int lines = 1;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'\n' || (text[i] == u'\r' && (i + 1 == text.size() || text[i + 1] != u'\n'))) {
      ++lines;
    }
  }
  return lines;
}

}  // namespace

bool ScreenLog::Append(const QStringList& lines) {
  for (const QString& line : lines) lineCount_ += screenLines(line);
  if (lineCount_ <= kMaxLines) return false;
  lineCount_ = 0;
  return true;
}

}  // namespace kovo::window
