#pragma once
// Writer threads that write the batches of one table's copy side by side.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "admin/copy/batch_writer.h"
#include "admin/copy/table_copy.h"
#include "platform/db.h"

namespace kovo::admin {

// `writers` threads, each on a connection of its own opened with `target` (the settings of
// the copy's target), write the batches handed to them, each batch in a transaction of its
// own. The server parses and inserts several batches at once, while the caller reads the next
// rows. At most `writers` batches wait besides those being written, so memory stays bounded.
// Only for batches that commit each by itself and need no look-up of the target
// (BatchMode::fresh): batches written side by side cannot see each other's rows.
//
// An error that ends a writer's connection (or keeps it from opening) leaves from the next
// submit() or finish(); the batches not yet written are then dropped. The destructor waits for
// the batches being written and stops the threads.
class ParallelBatchWriters {
 public:
  ParallelBatchWriters(const TableCopy& table, CopyDirection direction, db::Settings target,
                       std::size_t writers, BatchMode mode);
  ~ParallelBatchWriters();
  ParallelBatchWriters(const ParallelBatchWriters&) = delete;
  ParallelBatchWriters& operator=(const ParallelBatchWriters&) = delete;

  // Hands a batch over, waiting while the queue is full; returns the outcomes of the batches
  // finished since the last call.
  std::vector<BatchOutcome> submit(std::vector<RowValues> rows);
  // Waits until every batch handed over is written; returns the outcomes not yet returned.
  std::vector<BatchOutcome> finish();

 private:
  void work();
  std::vector<BatchOutcome> takeFinished();  // with mutex_ held; rethrows a writer's error

  const TableCopy& table_;
  CopyDirection direction_;
  db::Settings target_;
  std::size_t capacity_;
  BatchMode mode_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::vector<RowValues>> waiting_;
  std::vector<BatchOutcome> finished_;
  std::size_t unfinished_ = 0;  // handed over and not yet written
  std::exception_ptr error_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace kovo::admin
