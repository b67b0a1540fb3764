/*
 * Keeps the failure text in one static string and pairs one log line with that message box when a
 * window's write fails.
 */
#include "admin/forms/save_failure.h"

#include "platform/dialogs.h"
#include "platform/text.h"

namespace kovo::admin {

const std::string& SaveFailureText() {
  static const std::string text = "정상처리 되지 않았습니다."_cp949;
  return text;
}

void ReportWriteFailure(Log& log, const std::string& window, const std::string& reason) {
  log.AddLog(window + " write failed : " + reason);
  dialogs().message(SaveFailureText());
}

}  // namespace kovo::admin
