/*
 * Runs writer threads fed by one mutex-guarded queue with one condition variable. submit() queues
 * a batch, blocking while capacity_ batches wait, and each thread pops one and writes it with
 * WriteBatch on its own connection. The thread then posts the outcome, and finish() waits for
 * unfinished_ to reach zero. A writer's stored exception is rethrown by the caller's next submit()
 * or finish().
 */
#include "admin/copy/parallel_batch_writers.h"

#include "admin/copy/copy_statements.h"

namespace kovo::admin {

ParallelBatchWriters::ParallelBatchWriters(const TableCopy& table, CopyDirection direction,
                                           db::Settings target, std::size_t writers, BatchMode mode)
    : table_(table),
      direction_(direction),
      target_(std::move(target)),
      capacity_(writers == 0 ? 1 : writers),
      mode_(mode) {
  // The threads read the members set above, which is why threads_ is declared last and filled only
  // here.
  for (std::size_t i = 0; i < capacity_; ++i) threads_.emplace_back([this] { work(); });
}

ParallelBatchWriters::~ParallelBatchWriters() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Queued batches are dropped unwritten. A writer in the middle of a batch finishes it before
    // it sees stopping_.
    waiting_.clear();
  }
  changed_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void ParallelBatchWriters::work() {
  db::ThreadScope scope;
  try {
    db::Connection connection(target_);
    connection.connect();
    const CopyStatements statements(table_, direction_, connection);
    std::unique_lock lock(mutex_);
    while (true) {
      changed_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
      if (stopping_) return;
      std::vector<RowValues> batch = std::move(waiting_.front());
      waiting_.pop_front();
      // Wakes a submit() waiting for the queue to fall below capacity_.
      changed_.notify_all();  // room for the next batch
      // Unlocked while writing, so the other writers and submit() can proceed.
      lock.unlock();
      std::vector<const RowValues*> rows;
      rows.reserve(batch.size());
      for (const RowValues& row : batch) rows.push_back(&row);
      BatchOutcome outcome = WriteBatch(statements, connection, rows, mode_);
      lock.lock();
      finished_.push_back(std::move(outcome));
      --unfinished_;
      changed_.notify_all();
    }
  } catch (...) {
    std::lock_guard lock(mutex_);
    if (!error_) error_ = std::current_exception();
    changed_.notify_all();
  }
}

std::vector<BatchOutcome> ParallelBatchWriters::takeFinished() {
  if (error_) std::rethrow_exception(error_);
  std::vector<BatchOutcome> outcomes;
  outcomes.swap(finished_);
  return outcomes;
}

std::vector<BatchOutcome> ParallelBatchWriters::submit(std::vector<RowValues> rows) {
  std::unique_lock lock(mutex_);
  // Also wakes on an error, so a caller does not wait on writers that have stopped.
  changed_.wait(lock, [this] { return error_ || waiting_.size() < capacity_; });
  if (!error_) {
    waiting_.push_back(std::move(rows));
    ++unfinished_;
    changed_.notify_all();
  }
  return takeFinished();
}

std::vector<BatchOutcome> ParallelBatchWriters::finish() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return error_ || unfinished_ == 0; });
  return takeFinished();
}

}  // namespace kovo::admin
