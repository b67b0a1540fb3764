#pragma once
// The import tool's log: Log/Pavlin<yyyyMMdd>.Txt in the program folder (kept apart from the
// server's daily file), one cp949 line "[ yyyy:MM:dd HH:mm:ss ][" + text + "]" and CR LF per
// call, the Log folder made when missing.

#include <string>

namespace kovo::payee {

// Appends the line; a line that cannot be written goes to standard error instead. With
// `alsoToStandardError` (no desktop to look at) it goes there as well.
void WriteToolLog(const std::string& text, bool alsoToStandardError = false);

}  // namespace kovo::payee
