/*
 * Builds INSERT texts. CopiedColumns yields a copied row's column list, InsertText writes any
 * number of rows against such a list, and MakeInsert wraps one text row for the builder's columns
 * alone.
 */
#include "admin/copy/insert_builder.h"

#include <stdexcept>

#include "admin/copy/sql_text.h"

namespace kovo::admin {

std::vector<CopyColumn> CopiedColumns(const TableCopy& table) {
  // Values are matched to columns by position, so builder columns must come first, as the copied
  // rows hold them.
  std::vector<CopyColumn> columns(table.columns.begin(), table.columns.end());
  columns.insert(columns.end(), table.carried.begin(), table.carried.end());
  return columns;
}

std::string InsertText(std::string_view table, std::span<const CopyColumn> columns,
                       std::span<const RowValues* const> rows, const db::Connection& quoting) {
  // Checked first, so no text without a values clause is ever returned.
  if (rows.empty()) throw std::invalid_argument("an INSERT needs a row");
  std::string sql = "insert into " + quoteIdentifier(table) + " (";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) sql += ", ";
    sql += quoteIdentifier(columns[i].name);
  }
  sql += ") values ";
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const RowValues& row = *rows[r];
    // Rows are checked one by one. A wrong row throws after earlier rows were appended, and that
    // partial text is dropped with the local string.
    if (row.size() != columns.size()) {
      throw std::invalid_argument("a row of " + std::to_string(row.size()) + " values for " +
                                  std::to_string(columns.size()) + " columns");
    }
    sql += r > 0 ? ", (" : "(";
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (i > 0) sql += ", ";
      AppendValue(sql, row[i], columns[i].bare, quoting);
    }
    sql += ')';
  }
  return sql;
}

std::string MakeInsert(const TableCopy& table, std::span<const std::string> values,
                       const db::Connection& quoting) {
  // Each text becomes a non-null optional, so this path never writes NULL, and carried columns are
  // left out.
  const RowValues row(values.begin(), values.end());
  const RowValues* const rows[] = {&row};
  return InsertText(table.insertTable, table.columns, rows, quoting);
}

}  // namespace kovo::admin
