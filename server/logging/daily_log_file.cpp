/*
 * Formats the two timestamped log line shapes and the daily file name, and appends single lines to
 * that file. WriteLogFile opens, writes and closes the file on each call, so each of its lines
 * goes out whole. InstallMsgKindNameLogWriter routes MsgKindName's notes into WriteLogFile and
 * swallows any failure.
 */
#include "server/logging/daily_log_file.h"

#include <QLocale>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "platform/clock.h"
#include "platform/program_folder.h"
#include "platform/text.h"
#include "server/logging/append_file.h"
#include "server/protocol/msg_kind_names.h"

namespace kovo::logging {
namespace {

// "yyyy<d>MM<d>dd HH:mm:ss" with `dateSeparator` <d>, as QLocale::c() writes it; written by
// hand because every log line carries one.
std::string formatMoment(const QDateTime& moment, char dateSeparator) {
  const QDate date = moment.date();
  const QTime time = moment.time();
  // Only valid moments with four-digit years take the snprintf path, where %04d gives exactly the
  // width the format promises; everything else falls back to QLocale.
  if (!date.isValid() || !time.isValid() || date.year() < 1000 || date.year() > 9999) {
    const QString format = QString("yyyy%1MM%1dd HH:mm:ss").arg(QChar(dateSeparator));
    return QLocale::c().toString(moment, format).toStdString();
  }
  // The longest output, "yyyy-MM-dd HH:mm:ss", is 19 characters, which fits in 32.
  char text[32];
  std::snprintf(text, sizeof text, "%04d%c%02d%c%02d %02d:%02d:%02d", date.year(), dateSeparator,
                date.month(), dateSeparator, date.day(), time.hour(), time.minute(), time.second());
  return text;
}

}  // namespace

std::string MainWindowLine(const std::string& text, const QDateTime& moment) {
  return "[ " + formatMoment(moment, ':') + " ][" + text::escapeControls(text) + "]";
}

std::string WriteLogFileLine(const std::string& text, const QDateTime& moment) {
  return "[" + formatMoment(moment, '-') + "       ] " + text::escapeControls(text);
}

std::string DailyLogFileName(const std::string& folderWithSlash, const std::string& day) {
  return folderWithSlash + "Log/Log" + day + ".Txt";
}

void WriteLogFile(const std::string& Msg) {
  const QDateTime now = clock().now();
  // The file is chosen by the clock's current date, not by gbToday.
  const std::string path = DailyLogFileName(programFolder() + "/", dateText(now));
  const std::string line = WriteLogFileLine(Msg, now) + "\r\n";
  AppendFile file;
  // The checks short-circuit, so errno comes from whichever step failed first. A failed close also
  // counts as a failure, because it can report a write error.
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
