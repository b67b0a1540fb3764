#pragma once
// The one engine that copies a described table from one database to the other.

#include <cstdint>
#include <optional>

#include "admin/copy/copy_hooks.h"
#include "admin/copy/sql_text.h"
#include "admin/copy/table_copy.h"
#include "platform/db.h"

namespace kovo::admin {

struct CopyResult {
  bool succeeded = true;  // every selected row reached the target (also when none was selected)
  std::uint64_t rowsToDo = 0;
  std::uint64_t rowsCopied = 0;
  std::uint64_t rowsFailed = 0;
};

// Copies the rows of a table (of a date range for a dated table) from `source` to `target`.
//
// The source rows are streamed (never the whole table in memory) and written in batches, each
// in a transaction (or a savepoint of the caller's): a row whose identity the target does not
// hold yet goes in with its batch in one multi-row INSERT; a row the target already holds is
// refreshed by the fallback UPDATE instead of being added a second time. A keyless table's row
// is held when the target holds a row equal to it in every column, one for each such source
// row; it goes in otherwise and is never updated. When a batch fails
// its rows go one at a time: INSERT, else the fallback UPDATE of an existing row (a row the
// target does not hold counts as failed), else the row's failure line goes to the daily log
// and the result is false. A row whose bare number is not digits never reaches a statement
// and fails the same way. NULL values stay NULL.
//
// A backup into a range the backup database does not hold yet needs no look-ups (nobody else
// writes there, and the copy is the source's exact image) and writes its batches side by side
// on `writers` connections of its own (ParallelBatchWriters); every other copy writes on
// `target` alone.
//
// After every batch the hooks report progress and serve the program's events. An error of the
// source (the SELECT, a lost connection) and an error that ends the target's transaction leave
// as db::Error; rows written before stay written (or stay in the caller's transaction).
//
// The source connection must run nothing else while a copy streams from it; the two
// connections must be different.
class TableCopyEngine {
 public:
  TableCopyEngine(db::Connection& source, db::Connection& target, CopyDirection direction,
                  TargetTransaction transaction, CopyHooks hooks,
                  std::size_t batchRows = kDefaultBatchRows,
                  std::size_t writers = kDefaultCopyWriters);

  // `range` is required for a dated table and ignored for a whole-table copy.
  CopyResult copy(const TableCopy& table, const std::optional<DateRange>& range);

 private:
  class TableRun;

  db::Connection& source_;
  db::Connection& target_;
  CopyDirection direction_;
  TargetTransaction transaction_;
  CopyHooks hooks_;
  std::size_t batchRows_;
  std::size_t writers_;
};

}  // namespace kovo::admin
