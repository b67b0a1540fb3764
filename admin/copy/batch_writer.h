#pragma once
// Writing one batch of copied rows into the target: the statements of one transaction, and the
// row-by-row way when the batch fails.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "admin/copy/copy_hooks.h"
#include "admin/copy/copy_statements.h"
#include "admin/copy/insert_builder.h"
#include "platform/db.h"

namespace kovo::admin {

struct BatchMode {
  TargetTransaction transaction = TargetTransaction::kCommitEachBatch;
  // The target held none of the copied rows when the copy began and nobody else writes it:
  // rows go in without looking for them first.
  bool fresh = false;
};

struct BatchOutcome {
  std::uint64_t copied = 0;
  std::vector<std::string> failureLines;  // one per row that could not be written
};

// Writes `rows` (whose bare values are digits) into `target` as one transaction (or savepoint):
// rows the target does not hold in one multi-row INSERT, the others by their fallback UPDATE.
// When that fails it is undone and the rows go one at a time: INSERT, else the fallback UPDATE
// of the row the target holds (a row it does not hold counts as failed), else a failure line.
// A keyless table's rows are never updated: those the target holds a copy of (equal in every
// column, one copy for each such row) need nothing, the others are inserted; all the rows
// equal in every column must be in one batch.
// An error that ends the target's transaction leaves as db::Error.
BatchOutcome WriteBatch(const CopyStatements& statements, db::Connection& target,
                        std::span<const RowValues* const> rows, BatchMode mode);

}  // namespace kovo::admin
