/*
 * Implements the running log with two queues under one mutex: unshown_ for the screen and logList_
 * for the file, both filled by AddLog. The owning thread drains them in processPending, either
 * directly or through a queued call that other threads post. A foreign caller gets an addedCount_
 * ticket and waits, for a bounded time, until processedCount_ reaches it. FlushLogFile swaps
 * logList_ out, writes it without holding the lock, and puts back ahead of newer lines whatever it
 * could not write, together with a count of dropped lines.
 */
#include "server/logging/server_log.h"

#include <QCoreApplication>
#include <QMetaMethod>
#include <QThread>
#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "platform/clock.h"
#include "platform/text.h"
#include "server/logging/append_file.h"
#include "server/logging/daily_log_file.h"

namespace kovo::logging {
namespace {

std::string droppedLinesNote(std::size_t count) {
  return "Log file could not be written: " + std::to_string(count) + " earlier lines dropped";
}

}  // namespace

ServerLog::ServerLog(const SharedSettings& settings, QObject* parent)
    : ServerLog(settings, Options{}, parent) {}

ServerLog::ServerLog(const SharedSettings& settings, Options options, QObject* parent)
    : QObject(parent), settings_(settings), options_(options) {}

// logFile_ belongs to the owning thread and is used without the mutex, so a destructor running on
// any other thread skips the flush.
ServerLog::~ServerLog() {
  // Lines whose hand-over ran out of time still reach the file.
  if (QThread::currentThread() != thread()) return;
  try {
    FlushLogFile();
  } catch (const std::exception&) {
  }
}

void ServerLog::AddLog(const std::string& text) {
  std::uint64_t ticket = 0;
  try {
    std::string line = MainWindowLine(text, clock().now());
    std::lock_guard lock(mutex_);
    unshown_.push_back(line);
    // The screen queue is capped too, but its overflow is discarded without any count.
    if (unshown_.size() > options_.maxPendingLines) unshown_.pop_front();
    appendPendingLocked(std::move(line));
    // The ticket is this line's position in the order of additions; it stays 0 when building the
    // line threw.
    ticket = ++addedCount_;
  } catch (const std::exception&) {
    // A line that cannot be built is lost; what is pending still goes out.
  }

  if (QThread::currentThread() == thread()) {
    try {
      processPending();
    } catch (const std::exception&) {
    }
    return;
  }

  std::unique_lock lock(mutex_);
  // When the line was lost, the caller waits for everything added so far instead.
  if (ticket == 0) ticket = addedCount_;
  // At most one queued call is outstanding; processPending clears the flag when it runs.
  const bool post = !handoverPosted_;
  handoverPosted_ = true;
  // Without an application object no event loop can run, so there is nothing to wait for.
  const bool wait = !handoverStalled_ && QCoreApplication::instance() != nullptr;
  lock.unlock();

  if (post)
    QMetaObject::invokeMethod(
        this, [this] { processPending(); }, Qt::QueuedConnection);
  if (!wait) return;

  lock.lock();
  // The predicate covers spurious wake-ups and the case where processing finished before the wait
  // began.
  if (!processed_.wait_for(lock, options_.handoverWait,
                           [&] { return processedCount_ >= ticket; })) {
    // Marks the loop as stalled, so later callers post their lines without waiting until
    // processPending runs again and clears the mark.
    handoverStalled_ = true;
  }
}

void ServerLog::processPending() {
  std::deque<std::string> toShow;
  std::uint64_t upTo = 0;
  {
    std::lock_guard lock(mutex_);
    // Clearing the flag before the swap lets a line added after the swap post a fresh call rather
    // than be stranded.
    handoverPosted_ = false;
    toShow.swap(unshown_);
    // upTo is read under the same lock as the swap, so every line counted in it was already moved
    // out for showing. Waiters are released even when the file write later fails and the lines
    // stay pending.
    upTo = addedCount_;
  }
  // Without a screen (headless) nobody takes the lines: they are not converted for nothing.
  if (!toShow.empty() && isSignalConnected(QMetaMethod::fromSignal(&ServerLog::linesAdded))) {
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(toShow.size()));
    for (const std::string& line : toShow) lines.append(text::toQString(line));
    emit linesAdded(lines);
  }
  try {
    FlushLogFile();
  } catch (const std::exception&) {
    // No Log folder: the lines stay pending for the next flush.
  }
  {
    std::lock_guard lock(mutex_);
    // max keeps processedCount_ from ever going backwards.
    processedCount_ = std::max(processedCount_, upTo);
    handoverStalled_ = false;
  }
  processed_.notify_all();
}

void ServerLog::FlushLogFile() {
  // Copies are taken so that one flush uses a single consistent path.
  const std::string exePath = settings_.gbExePath;
  const std::string today = settings_.gbToday;
  if (exePath.empty() || today.empty()) return;

  const std::string path = DailyLogFileName(exePath, today);
  // Reopens when the day's name changes or the open file is no longer the one that name gives.
  if (path != openLogPath_ || !logFile_.isStill(path)) {
    logFile_.close();
    openLogPath_.clear();
    namespace fs = std::filesystem;
    const fs::path folder = exePath + "Log";
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
      fs::create_directory(folder, error);
      if (error || !fs::is_directory(folder, error)) {
        // Thrown before logList_ is swapped out, so no line is lost.
        throw std::runtime_error("cannot create the log folder " + folder.string());
      }
    }
  }
  std::deque<std::string> batch;
  std::size_t dropped = 0;
  {
    std::lock_guard lock(mutex_);
    logFileName_ = path;
    // The lines are taken out under the lock and written without it, so threads adding lines never
    // wait on the disk.
    batch.swap(logList_);
    std::swap(dropped, droppedLines_);
  }

  bool ok = logFile_.isOpen() || logFile_.open(path);
  if (ok && dropped > 0) {
    // The dropped-lines note goes ahead of the batch, so it precedes the lines that survived.
    ok = logFile_.write(MainWindowLine(droppedLinesNote(dropped), clock().now()) + "\r\n");
    if (ok) dropped = 0;
  }
  while (ok && !batch.empty()) {
    ok = logFile_.write(batch.front() + "\r\n");
    // A line leaves the batch only once written, so a failed line is retried at the next flush.
    if (ok) batch.pop_front();
  }
  if (ok) {
    openLogPath_ = path;
  } else {
    // Closing on failure and forgetting the path forces a fresh open at the next flush.
    logFile_.close();
    openLogPath_.clear();
  }

  if (!batch.empty() || dropped > 0) {
    std::lock_guard lock(mutex_);
    requeueLocked(std::move(batch), dropped);
  }
}

std::vector<std::string> ServerLog::LogList() const {
  std::lock_guard lock(mutex_);
  return {logList_.begin(), logList_.end()};
}

std::string ServerLog::gbLogFileName() const {
  std::lock_guard lock(mutex_);
  return logFileName_;
}

// Caller holds mutex_. Each line pushed out of the full queue is counted, so the next successful
// flush can report it.
void ServerLog::appendPendingLocked(std::string line) {
  logList_.push_back(std::move(line));
  if (logList_.size() > options_.maxPendingLines) {
    logList_.pop_front();
    ++droppedLines_;
  }
}

// Caller holds mutex_. Example: with maxPendingLines 4, three unwritten lines followed by two
// lines added meanwhile make five; the oldest unwritten line is dropped and droppedLines_ grows by
// one.
void ServerLog::requeueLocked(std::deque<std::string> unwritten, std::size_t dropped) {
  // Lines added while the file was being written come after the ones that were not written.
  unwritten.insert(unwritten.end(), std::make_move_iterator(logList_.begin()),
                   std::make_move_iterator(logList_.end()));
  logList_ = std::move(unwritten);
  droppedLines_ += dropped;
  while (logList_.size() > options_.maxPendingLines) {
    logList_.pop_front();
    ++droppedLines_;
  }
}

}  // namespace kovo::logging
