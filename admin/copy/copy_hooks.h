#pragma once
// What a long copy or delete reports while it runs, and how it treats the target's
// transaction.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/db.h"

namespace kovo::admin {

// Rows of a batch: enough to keep statements large, few enough that the server's own events
// are served every few milliseconds.
inline constexpr std::size_t kDefaultBatchRows = 500;
// Connections that write a fresh backup's batches side by side.
inline constexpr std::size_t kDefaultCopyWriters = 2;

struct CopyProgress {
  std::string_view table;
  std::uint64_t rowsDone = 0;
  std::uint64_t rowsToDo = 0;  // counted before the first row; rows added since may pass it
};

struct CopyHooks {
  // Called on the copy's thread after every batch, between statements: where a copy that runs
  // on a worker thread learns that it must stop (by an exception), or one that runs on the
  // program's thread serves its pending events.
  std::function<void()> serveEvents;
  // Called when a table starts and after every batch.
  std::function<void(const CopyProgress&)> progress;
  // Appends one line (cp949) to the daily log: the failure lines of rows.
  std::function<void(const std::string&)> writeLog;

  void serve() const {
    if (serveEvents) serveEvents();
  }
  void report(const CopyProgress& now) const {
    if (progress) progress(now);
  }
  void log(const std::string& line) const {
    if (writeLog) writeLog(line);
  }
};

// Who makes the target's writes permanent.
enum class TargetTransaction {
  // Target in autocommit. Each batch is one transaction, committed at its end; the rows of a
  // batch that fails go one at a time, each committed by itself.
  kCommitEachBatch,
  // The caller holds an open transaction on the target and commits or rolls it back later.
  // Each batch is a savepoint, so a failing batch is undone alone before its rows go one at a
  // time.
  kHeldByCaller,
};

// True for an error after which the connection's transaction is gone (a deadlock victim, a
// lost or killed connection, no connection at all): going on row by row would only fail every
// row, or report rows whose writes were rolled back, so the copy stops with it.
bool EndsTransaction(const db::Error& error);

}  // namespace kovo::admin
