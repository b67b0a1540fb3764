#pragma once
// Display names of the message codes, for the log lines of the send and receive links.

#include <functional>
#include <string>
#include <string_view>

namespace kovo::protocol {

// Receives the line that MsgKindName writes to the daily log file (`WriteLogFile`) for a code
// without a name; the line is cp949 text without time stamp or line end.
using DailyLogWriter = std::function<void(const std::string& line)>;

// Installs the writer; the logging subsystem does this once at start-up, tests to record the
// lines. Until a writer is installed such lines are dropped. Thread-safe; the writer itself is
// called on the caller's thread and must be safe on any thread.
void SetMsgKindNameLogWriter(DailyLogWriter writer);

// The cp949 name of message code `code` (the 7 digits read as a number). A code without a name
// gives "" and writes "클라이언트 소켓 connect 내 전문구분코드 오류 " + `codeText` (the 7 bytes as
// they stood in the message) to the daily log. Never fails.
std::string MsgKindName(int code, std::string_view codeText);

}  // namespace kovo::protocol
