#include "admin/copy/table_copy_engine.h"

#include <memory>
#include <string>
#include <vector>

#include "admin/copy/batch_writer.h"
#include "admin/copy/copy_statements.h"
#include "admin/copy/parallel_batch_writers.h"

namespace kovo::admin {

namespace {

std::uint64_t CountOf(db::Connection& connection, const std::string& sql) {
  db::Result result = connection.query(sql);
  return result.next() ? std::stoull(result.value(0)) : 0;
}

}  // namespace

// One table's copy: its statements, the batch being filled and the result so far.
class TableCopyEngine::TableRun {
 public:
  TableRun(TableCopyEngine& engine, const TableCopy& table)
      : engine_(engine), statements_(table, engine.direction_, engine.target_) {}

  CopyResult run(const std::optional<DateRange>& range) {
    db::Connection& source = engine_.source_;
    result_.rowsToDo = CountOf(source, statements_.count(range));
    report();
    if (result_.rowsToDo == 0) return result_;

    mode_.transaction = engine_.transaction_;
    // Nobody but a backup writes the backup database. When it holds no row of the range yet,
    // no source row can meet a copy of itself there: the rows go in without looking first
    // (the copy is the source's exact image), and batches can be written side by side.
    mode_.fresh = engine_.direction_ == CopyDirection::kBackup &&
                  engine_.target_.query(statements_.anyInRange(range)).empty();
    if (mode_.fresh && mode_.transaction == TargetTransaction::kCommitEachBatch &&
        engine_.writers_ > 1) {
      writers_ = std::make_unique<ParallelBatchWriters>(statements_.table(), engine_.direction_,
                                                        engine_.target_.settings(),
                                                        engine_.writers_, mode_);
    }

    const std::size_t width = statements_.columns().size();
    const bool keyless = statements_.table().keyless;
    db::Result rows = source.stream(statements_.select(range));
    while (rows.next()) {
      RowValues row(width);
      for (std::size_t i = 0; i < width; ++i) {
        if (!rows.isNull(i)) row[i] = rows.value(i);
      }
      // A keyless table's rows equal in every column (they come together) stay in one batch,
      // which counts their copies in the target.
      if (batch_.size() >= engine_.batchRows_ && !(keyless && row == batch_.back())) {
        finishBatch();
      }
      if (batch_.empty()) batch_.reserve(engine_.batchRows_);
      batch_.push_back(std::move(row));
    }
    if (!batch_.empty()) finishBatch();
    if (writers_) apply(writers_->finish());
    report();
    return result_;
  }

 private:
  void report() {
    const std::uint64_t done = result_.rowsCopied + result_.rowsFailed;
    engine_.hooks_.report({statements_.table().name, done, std::max(result_.rowsToDo, done)});
  }

  void fail(const std::string& line) {
    result_.succeeded = false;
    ++result_.rowsFailed;
    engine_.hooks_.log(line);
  }

  void apply(const std::vector<BatchOutcome>& outcomes) {
    for (const BatchOutcome& outcome : outcomes) {
      result_.rowsCopied += outcome.copied;
      for (const std::string& line : outcome.failureLines) fail(line);
    }
  }

  // A row whose bare number is not digits fails here and never reaches a statement.
  void finishBatch() {
    std::vector<RowValues> valid;
    valid.reserve(batch_.size());
    for (RowValues& row : batch_) {
      if (statements_.bareValuesValid(row)) {
        valid.push_back(std::move(row));
      } else {
        fail(statements_.failureLine(row));
      }
    }
    batch_.clear();
    if (writers_) {
      apply(writers_->submit(std::move(valid)));
    } else {
      std::vector<const RowValues*> rows;
      rows.reserve(valid.size());
      for (const RowValues& row : valid) rows.push_back(&row);
      apply({WriteBatch(statements_, engine_.target_, rows, mode_)});
    }
    report();
    engine_.hooks_.serve();
  }

  TableCopyEngine& engine_;
  CopyStatements statements_;
  BatchMode mode_;
  std::unique_ptr<ParallelBatchWriters> writers_;
  std::vector<RowValues> batch_;
  CopyResult result_;
};

TableCopyEngine::TableCopyEngine(db::Connection& source, db::Connection& target,
                                 CopyDirection direction, TargetTransaction transaction,
                                 CopyHooks hooks, std::size_t batchRows, std::size_t writers)
    : source_(source),
      target_(target),
      direction_(direction),
      transaction_(transaction),
      hooks_(std::move(hooks)),
      batchRows_(batchRows == 0 ? 1 : batchRows),
      writers_(writers) {}

CopyResult TableCopyEngine::copy(const TableCopy& table, const std::optional<DateRange>& range) {
  return TableRun(*this, table).run(range);
}

}  // namespace kovo::admin
