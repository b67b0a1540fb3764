/*
 * Deletes from `source` the rows of a dated table's range that `copy` holds unchanged. It first
 * refuses a table without a range or identity, or a source table with a column the copy does not
 * carry. It then counts the range and streams, from `copy`, each copied row's identity values
 * followed by a digest the server computes over the whole row. Source rows are deleted in batches,
 * and a row is deleted only when its identity and its digest both match. Progress is reported
 * before the first batch and after each batch, and hooks.serve runs between batches.
 */
#include "admin/copy/copied_rows_delete.h"

#include <optional>
#include <string>
#include <vector>

#include "admin/copy/copy_statements.h"

namespace kovo::admin {
namespace {

// Every column of the source table must be one the copy carries.
void RequireCarriedColumns(db::Connection& source, const CopyStatements& statements) {
  // LIMIT 0 returns no rows, only the source table's column list.
  const db::Result sample =
      source.query("SELECT * FROM " + quoteIdentifier(statements.table().selectTable) + " LIMIT 0");
  for (const db::Field& field : sample.fields()) {
    bool carried = false;
    for (const CopyColumn& column : statements.columns()) {
      carried = carried || SameColumnName(column.name, field.name);
    }
    if (!carried) {
      throw DeleteRefused("column " + field.name + " of " + std::string(statements.table().name) +
                          " is not copied; its rows are kept");
    }
  }
}

}  // namespace

DeleteResult DeleteCopiedRows(db::Connection& source, db::Connection& copy, const TableCopy& table,
                              const DateRange& range, const CopyHooks& hooks,
                              std::size_t batchRows) {
  // Checked before any statement runs, so a refused table loses nothing.
  if (table.rangeColumn.empty() || table.identity.empty()) {
    throw DeleteRefused(std::string(table.name) + " is not deleted by date");
  }
  const CopyStatements statements(table, CopyDirection::kBackup, source);
  RequireCarriedColumns(source, statements);

  DeleteResult result;
  const std::string tableName = quoteIdentifier(table.selectTable);
  const std::string inRange = range.condition(table.rangeColumn);
  {
    db::Result count = source.query("SELECT COUNT(*) FROM " + tableName + " WHERE " + inRange);
    result.rowsInRange = count.next() ? std::stoull(count.value(0)) : 0;
  }
  hooks.report({table.name, 0, result.rowsInRange});
  // The first report shows 0 rows done of the count; an empty range returns here without reading
  // the copy.
  if (result.rowsInRange == 0) return result;

  const std::string digest = statements.digestExpression();
  std::string copiedRows;
  for (std::size_t index : statements.identityIndexes()) {
    copiedRows += quoteIdentifier(statements.columns()[index].name) + ", ";
  }
  // The copy side is read under the same table name, and the digest is computed there by its
  // server.
  copiedRows = "SELECT " + copiedRows + digest + " FROM " + tableName + " WHERE " + inRange;

  // The identities lead the server to the rows through its index; the digest, which covers
  // every column (the identity too), picks the identical ones.
  const std::size_t width = statements.identityIndexes().size();
  std::vector<CopyStatements::IdentityValues> identities;
  std::string digests;
  const auto deleteBatch = [&] {
    // The range condition is repeated, so a row outside the range stays even when its identity and
    // digest match; the count that exec returns adds to rowsDeleted.
    result.rowsDeleted += source.exec("DELETE FROM " + tableName + " WHERE " + inRange + " AND " +
                                      statements.identitiesCondition(identities) + " AND " +
                                      digest + " IN (" + digests + ")");
    identities.clear();
    digests.clear();
    hooks.report({table.name, result.rowsDeleted, result.rowsInRange});
    hooks.serve();
  };

  db::Result rows = copy.stream(copiedRows);
  while (rows.next()) {
    CopyStatements::IdentityValues identity(width);
    for (std::size_t i = 0; i < width; ++i) {
      if (!rows.isNull(i)) identity[i] = rows.value(i);
    }
    // Such a row gets no digest in the list, so no source row is deleted for it.
    if (statements.identityUnnamable(identity)) continue;  // such a row was never copied
    if (!identities.empty()) digests += ", ";
    // The digest is read at index width, just after the identity columns of the SELECT.
    digests += source.quote(rows.value(width));
    identities.push_back(std::move(identity));
    // A batch goes out as soon as it holds batchRows identities; any remainder is sent after the
    // stream ends.
    if (identities.size() >= batchRows) deleteBatch();
  }
  if (!identities.empty()) deleteBatch();
  return result;
}

}  // namespace kovo::admin
