#include "admin/copy/table_copy_engine.h"

#include <string>
#include <unordered_set>
#include <vector>

#include "admin/copy/copy_statements.h"

namespace kovo::admin {

namespace {

constexpr const char* kBatchSavepoint = "kovo_copy_batch";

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

    const std::size_t width = statements_.columns().size();
    batch_.assign(engine_.batchRows_, RowValues(width));
    db::Result rows = source.stream(statements_.select(range));
    while (rows.next()) {
      RowValues& row = batch_[filled_++];
      for (std::size_t i = 0; i < width; ++i) {
        if (rows.isNull(i)) {
          row[i].reset();
        } else {
          row[i] = rows.value(i);
        }
      }
      if (filled_ == batch_.size()) finishBatch();
    }
    if (filled_ > 0) finishBatch();
    return result_;
  }

 private:
  void report() {
    engine_.hooks_.report({statements_.table().name, result_.rowsCopied + result_.rowsFailed,
                           std::max(result_.rowsToDo, result_.rowsCopied + result_.rowsFailed)});
  }

  void finishBatch() {
    writeBatch();
    filled_ = 0;
    report();
    engine_.hooks_.serve();
  }

  void fail(const RowValues& row) {
    result_.succeeded = false;
    ++result_.rowsFailed;
    engine_.hooks_.log(statements_.failureLine(row));
  }

  bool heldByCaller() const { return engine_.transaction_ == TargetTransaction::kHeldByCaller; }

  void writeBatch() {
    std::vector<const RowValues*> rows;
    rows.reserve(filled_);
    for (std::size_t i = 0; i < filled_; ++i) {
      if (statements_.bareValuesValid(batch_[i])) {
        rows.push_back(&batch_[i]);
      } else {
        fail(batch_[i]);
      }
    }
    if (rows.empty()) return;

    db::Connection& target = engine_.target_;
    try {
      target.exec(heldByCaller() ? std::string("SAVEPOINT ") + kBatchSavepoint
                                 : std::string("START TRANSACTION"));
      std::unordered_set<std::string> present;
      db::Result found = target.query(statements_.lookup(rows));
      while (found.next()) present.insert(statements_.identityKey(found));

      std::vector<const RowValues*> inserts;
      std::vector<const RowValues*> refreshes;
      for (const RowValues* row : rows) {
        // A second row with the same identity in one batch finds the first one inserted.
        (present.insert(statements_.identityKey(*row)).second ? inserts : refreshes).push_back(row);
      }
      if (!inserts.empty()) target.exec(statements_.insert(inserts));
      for (const RowValues* row : refreshes) target.exec(statements_.refresh(*row));
      if (!heldByCaller()) target.exec("COMMIT");
      result_.rowsCopied += rows.size();
    } catch (const db::Error& error) {
      if (EndsTransaction(error)) throw;
      target.exec(heldByCaller() ? std::string("ROLLBACK TO SAVEPOINT ") + kBatchSavepoint
                                 : std::string("ROLLBACK"));
      for (const RowValues* row : rows) writeOneRow(*row);
    }
  }

  // A row on its own, as the copy writes every row when batches are not possible: INSERT,
  // else the fallback UPDATE of the row the target holds, else a failure line.
  void writeOneRow(const RowValues& row) {
    db::Connection& target = engine_.target_;
    const RowValues* const rows[] = {&row};
    try {
      if (target.query(statements_.lookup(rows)).empty()) {
        try {
          target.exec(statements_.insert(rows));
          ++result_.rowsCopied;
          return;
        } catch (const db::Error& error) {
          if (EndsTransaction(error)) throw;
        }
      }
      // An UPDATE that matches no row is a failed copy: count the rows it would find.
      if (CountOf(target, statements_.countIdentity(row)) > 0) {
        target.exec(statements_.refresh(row));
        ++result_.rowsCopied;
        return;
      }
    } catch (const db::Error& error) {
      if (EndsTransaction(error)) throw;
    }
    fail(row);
  }

  TableCopyEngine& engine_;
  CopyStatements statements_;
  std::vector<RowValues> batch_;
  std::size_t filled_ = 0;
  CopyResult result_;
};

TableCopyEngine::TableCopyEngine(db::Connection& source, db::Connection& target,
                                 CopyDirection direction, TargetTransaction transaction,
                                 CopyHooks hooks, std::size_t batchRows)
    : source_(source),
      target_(target),
      direction_(direction),
      transaction_(transaction),
      hooks_(std::move(hooks)),
      batchRows_(batchRows == 0 ? 1 : batchRows) {}

CopyResult TableCopyEngine::copy(const TableCopy& table, const std::optional<DateRange>& range) {
  return TableRun(*this, table).run(range);
}

}  // namespace kovo::admin
