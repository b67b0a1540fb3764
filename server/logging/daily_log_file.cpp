#include "server/logging/daily_log_file.h"

#include <QLocale>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/clock.h"
#include "platform/program_folder.h"
#include "server/logging/append_file.h"
#include "server/protocol/msg_kind_names.h"

namespace kovo::logging {
namespace {

std::string formatMoment(const QDateTime& moment, const char* format) {
  return QLocale::c().toString(moment, QString::fromLatin1(format)).toStdString();
}

}  // namespace

std::string MainWindowLine(const std::string& text, const QDateTime& moment) {
  return "[ " + formatMoment(moment, "yyyy:MM:dd HH:mm:ss") + " ][" + text + "]";
}

std::string WriteLogFileLine(const std::string& text, const QDateTime& moment) {
  return "[" + formatMoment(moment, "yyyy-MM-dd HH:mm:ss") + "       ] " + text;
}

std::string DailyLogFileName(const std::string& folderWithSlash, const std::string& day) {
  return folderWithSlash + "Log/Log" + day + ".Txt";
}

void WriteLogFile(const std::string& Msg) {
  const QDateTime now = clock().now();
  const std::string path = DailyLogFileName(programFolder() + "/", dateText(now));
  const std::string line = WriteLogFileLine(Msg, now) + "\r\n";
  AppendFile file;
  if (!file.open(path) || !file.write(line) || !file.close()) {
    throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
  }
}

void InstallMsgKindNameLogWriter() {
  protocol::SetMsgKindNameLogWriter([](const std::string& line) {
    try {
      WriteLogFile(line);
    } catch (const std::exception&) {
      // The code's name is still answered; only the note in the file is lost.
    }
  });
}

}  // namespace kovo::logging
