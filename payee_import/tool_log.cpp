/*
 * Stamps a log line from one clock reading and appends it to that day's file, with standard error
 * as the fallback.
 */
#include "payee_import/tool_log.h"

#include <QLocale>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/clock.h"
#include "platform/program_folder.h"
#include "platform/text.h"

namespace kovo::payee {

void WriteToolLog(const std::string& text, bool alsoToStandardError) {
  // A single now() feeds both the stamp and the file name, so a line written at midnight lands in
  // the file of the day it names.
  const QDateTime now = clock().now();
  const auto format = [&](const char* pattern) {
    return QLocale::c().toString(now, QString::fromLatin1(pattern)).toStdString();
  };
  const std::string line = "[ " + format("yyyy:MM:dd HH:mm:ss") + " ][" + text + "]";
  const std::filesystem::path folder = std::filesystem::path(programFolder()) / "Log";
  std::error_code error;
  // The error code keeps a failed create from throwing; the open below then fails and the line
  // goes to standard error.
  std::filesystem::create_directories(folder, error);
  std::ofstream file(folder / ("Pavlin" + format("yyyyMMdd") + ".Txt"),
                     std::ios::binary | std::ios::app);
  file << line << "\r\n";
  file.close();
  // Checked after close, so open, write and close failures all count; the line is converted to
  // UTF-8 for the terminal.
  if (!file || alsoToStandardError) std::fprintf(stderr, "%s\n", text::toUtf8(line).c_str());
}

}  // namespace kovo::payee
