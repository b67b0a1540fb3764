#pragma once
// The delete step after a copy: the copied range leaves the side it was copied from.

#include <cstdint>
#include <stdexcept>

#include "admin/copy/copy_hooks.h"
#include "admin/copy/sql_text.h"
#include "admin/copy/table_copy.h"
#include "platform/db.h"

namespace kovo::admin {

// A table the delete step must leave alone; nothing of it was deleted.
class DeleteRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct DeleteResult {
  std::uint64_t rowsInRange = 0;  // source rows of the range before the delete
  std::uint64_t rowsDeleted = 0;
};

// Deletes from `source` exactly the rows of the table's date range of which `copy` (the side
// they were copied to) holds an identical copy: same identity and the same bytes in every
// column, NULLs included. A row written or changed after the copy (a new request, an answer
// that arrived meanwhile) has no identical copy and stays. Deletes go in batches, each one
// statement that commits with the source connection's transaction; the hooks report progress
// (rows deleted of rows in range) and serve events after each batch.
//
// Refuses (DeleteRefused, nothing deleted) a table that is not dated or has no identity, and a
// source table with a column the copy does not carry, whose values would otherwise be lost.
// `copy` must run nothing else meanwhile: its rows are streamed.
DeleteResult DeleteCopiedRows(db::Connection& source, db::Connection& copy, const TableCopy& table,
                              const DateRange& range, const CopyHooks& hooks,
                              std::size_t batchRows = kDefaultBatchRows);

}  // namespace kovo::admin
