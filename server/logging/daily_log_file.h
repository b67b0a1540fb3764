#pragma once
// The daily log file, Log/Log<yyyyMMdd>.Txt in the program folder: cp949 lines ending CR LF,
// appended and never truncated. The running log and WriteLogFile share it, each line
// written whole with its own open and close, so their lines interleave line by line.

#include <QDateTime>
#include <string>

namespace kovo::logging {

// "[ yyyy:MM:dd HH:mm:ss ][" + text + "]": a line of the running log, its text escaped
// (text::escapeControls): whatever it carries, the line is one line.
std::string MainWindowLine(const std::string& text, const QDateTime& moment);
// "[yyyy-MM-dd HH:mm:ss       ] " + text: a line of WriteLogFile, its text escaped too.
std::string WriteLogFileLine(const std::string& text, const QDateTime& moment);

// Log/Log<yyyyMMdd>.Txt under `folderWithSlash` (a folder path ending in "/").
std::string DailyLogFileName(const std::string& folderWithSlash, const std::string& day);

// Appends WriteLogFileLine(Msg, now) and CR LF to the daily file of the current date (not the
// server's business day) in programFolder(). Needs no window and runs on any thread. The Log
// folder is not created here (the running log makes it with its first line); a missing
// folder or any I/O error throws std::runtime_error.
void WriteLogFile(const std::string& Msg);

// Sends the lines that MsgKindName writes for a code without a name to WriteLogFile. A line
// that cannot be written is dropped: naming a code never fails. Called once at start-up.
void InstallMsgKindNameLogWriter();

}  // namespace kovo::logging
