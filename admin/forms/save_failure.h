#pragma once
// How an operator window reports a save or delete that did not go through: the failure text,
// never the success text, and one log line with the reason (the database's error text, which
// holds no value typed as a password).

#include <string>

#include "server/core/log.h"

namespace kovo::admin {

// "정상처리 되지 않았습니다." (cp949).
const std::string& SaveFailureText();

// Logs "<window> write failed : <reason>" and shows SaveFailureText().
void ReportWriteFailure(Log& log, const std::string& window, const std::string& reason);

}  // namespace kovo::admin
