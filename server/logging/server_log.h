#pragma once
// The server's running log, without widgets: lines added from any thread are shown once
// (signal linesAdded) and appended to the daily log file on the thread that owns the object
// (the main thread), in the order they were added.

#include <QObject>
#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "server/core/log.h"
#include "server/core/shared_settings.h"
#include "server/logging/append_file.h"

namespace kovo::logging {

// Banners that start-up and shut-down log.
inline constexpr char kStartBanner[] =
    "<<-----------------------< START MERIDOX SERVER >----------------------->>";
inline constexpr char kEndBanner[] =
    "//-----------------------< END MERIDOX SERVER >----------------//";

// AddLog stamps the line with clock() and queues it twice: for the screen and for the file
// (`LogList`). On the owning thread it then shows and writes at once. Another thread hands the
// work over to the owning thread's event loop and waits until its line is shown and written,
// but at most `handoverWait`: a stopped loop (shut-down, no loop yet) cannot hold a caller for
// ever; without an application object it does not wait at all. Once a wait has run out, later
// callers do not wait until the owning thread has processed again. Their lines stay queued, in
// order, until the hand-over runs or a line is logged on the owning thread.
//
// A line that cannot be written stays in `LogList` for the next flush. While the disk fails the
// list keeps at most `maxPendingLines`; older lines are dropped and one line telling how many
// goes to the file ahead of the rest.
//
// The object must outlive every thread that logs through it.
class ServerLog final : public QObject, public Log {
  Q_OBJECT

 public:
  struct Options {
    std::size_t maxPendingLines = 100000;
    std::chrono::milliseconds handoverWait{5000};
  };

  // Reads gbExePath and gbToday from `settings` at every flush.
  explicit ServerLog(const SharedSettings& settings, QObject* parent = nullptr);
  ServerLog(const SharedSettings& settings, Options options, QObject* parent = nullptr);
  ~ServerLog() override;

  // Any thread. Never throws.
  void AddLog(const std::string& text) override;

  // Owning thread. Appends the pending lines of `LogList`, oldest first, to gbExePath +
  // "Log/Log" + gbToday + ".Txt", one CR LF line per write, removing each line once written.
  // The file is kept open for the next flush while that name still gives it (a new day, a
  // deleted or moved file, or a failed write opens it again).
  // Creates the Log folder when missing and throws std::runtime_error when it cannot; any
  // other I/O error is swallowed and the lines not written stay pending. While gbExePath or
  // gbToday is still empty (before start-up sets them) the lines wait.
  void FlushLogFile();

  // The lines still waiting for the file, oldest first.
  std::vector<std::string> LogList() const;
  // The file FlushLogFile built last ("" before the first flush).
  std::string gbLogFileName() const;

 signals:
  // New lines for the screen (cp949 converted), each line once, in order. Owning thread.
  void linesAdded(const QStringList& lines);

 private:
  void processPending();
  void appendPendingLocked(std::string line);
  void requeueLocked(std::deque<std::string> unwritten, std::size_t dropped);

  const SharedSettings& settings_;
  const Options options_;

  mutable std::mutex mutex_;
  std::condition_variable processed_;
  std::deque<std::string> unshown_;
  std::deque<std::string> logList_;
  std::size_t droppedLines_ = 0;
  std::uint64_t addedCount_ = 0;
  std::uint64_t processedCount_ = 0;
  bool handoverPosted_ = false;
  bool handoverStalled_ = false;
  std::string logFileName_;
  // The daily file stays open between flushes while it is still the file its name gives.
  AppendFile logFile_;
  std::string openLogPath_;
};

}  // namespace kovo::logging
