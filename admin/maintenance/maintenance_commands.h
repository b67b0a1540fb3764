#pragma once
// What the commands of the maintenance windows' logic share: the mark of a run under way, the
// error box, and the answer to Save and Cancel.

#include <QDate>
#include <functional>
#include <string>
#include <string_view>

#include "admin/copy/sql_text.h"

namespace kovo::admin {

// Sets `running` for as long as it lives, so that commands delivered while the run serves the
// program's events are refused, and calls `changed` when the run starts and when it ends
// (after `atEnd`).
class ScopedRun {
 public:
  ScopedRun(bool& running, std::function<void()> changed, std::function<void()> atEnd = {});
  ~ScopedRun();
  ScopedRun(const ScopedRun&) = delete;
  ScopedRun& operator=(const ScopedRun&) = delete;

 private:
  bool& running_;
  std::function<void()> changed_;
  std::function<void()> atEnd_;
};

// Asks `question` (UTF-8) with the caption "확인" and the buttons OK and Cancel; true for OK.
bool Confirm(std::string_view question);

// The days of the two date pickers as 'YYYYMMDD' texts; RefusedValue for an invalid date.
DateRange RangeOfDays(const QDate& from, const QDate& to);

// The error box of a failed command: `text` (cp949) with the error icon.
void ShowErrorBox(const std::string& text);

// Tells the operator how Save (`commit`) or Cancel ended: "정상적으로 처리되었습니다." or
// "정상적으로 처리되지 않았습니다.", "취소되었습니다." or "취소되지 않았습니다.".
void TellSaveOrCancel(bool commit, bool succeeded);

}  // namespace kovo::admin
