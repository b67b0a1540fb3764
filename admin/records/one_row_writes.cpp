/*
 * Builds SQL for single rows of keyless tables. MatchingCondition names a row by every column
 * value, and the UPDATE and DELETE builders append it with LIMIT 1. UpdateOneRow runs the update
 * and, when it reports no changed row, checks whether a row already holds the new values.
 */
#include "admin/records/one_row_writes.h"

namespace kovo::admin {
namespace {

std::string Literal(const db::Connection& connection, const Value& value) {
  // A value that is absent becomes the bare keyword NULL; a present value is escaped by the
  // connection.
  return value ? connection.quote(*value) : std::string("NULL");
}

}  // namespace

// For example, a`b becomes `a``b`.
std::string QuoteIdentifier(std::string_view name) {
  std::string quoted = "`";
  for (const char c : name) {
    quoted += c;
    if (c == '`') quoted += '`';
  }
  return quoted + "`";
}

std::string MatchingCondition(const db::Connection& connection, const TableRows& shape,
                              const RowValues& values) {
  std::string condition;
  for (std::size_t i = 0; i < shape.columnCount(); ++i) {
    if (!condition.empty()) condition += " AND ";
    const std::string column = QuoteIdentifier(shape.names()[i]);
    const Value& value = values.at(i);
    // NULL never equals anything in SQL, so a missing value has to be matched with IS NULL.
    if (!value) {
      condition += column + " IS NULL";
    } else if (shape.numeric(i)) {
      condition += column + " = " + connection.quote(*value);
    } else {
      // BINARY: no PAD SPACE, so "A" does not match "A ".
      condition += "BINARY " + column + " = " + connection.quote(*value);
    }
  }
  return condition;
}

std::string InsertStatement(const db::Connection& connection, std::string_view table,
                            const TableRows& shape, const RowValues& values) {
  std::string columns;
  std::string literals;
  for (std::size_t i = 0; i < shape.columnCount(); ++i) {
    // Null values are left out of both lists, so the columns and literals stay in step.
    if (!values.at(i)) continue;
    columns += (columns.empty() ? "" : ", ") + QuoteIdentifier(shape.names()[i]);
    literals += (literals.empty() ? "" : ", ") + connection.quote(*values[i]);
  }
  return "INSERT INTO " + QuoteIdentifier(table) + " (" + columns + ") VALUES (" + literals + ")";
}

std::string UpdateStatement(const db::Connection& connection, std::string_view table,
                            const TableRows& shape, const RowValues& before,
                            const RowValues& after) {
  std::string assignments;
  for (std::size_t i = 0; i < shape.columnCount(); ++i) {
    // Only columns whose value differs are assigned. A value that became absent is written as NULL
    // through Literal.
    if (before.at(i) == after.at(i)) continue;
    assignments += (assignments.empty() ? "" : ", ") + QuoteIdentifier(shape.names()[i]) + " = " +
                   Literal(connection, after[i]);
  }
  if (assignments.empty()) return {};
  return "UPDATE " + QuoteIdentifier(table) + " SET " + assignments + " WHERE " +
         MatchingCondition(connection, shape, before) + " LIMIT 1";
}

std::string DeleteStatement(const db::Connection& connection, std::string_view table,
                            const TableRows& shape, const RowValues& values) {
  return "DELETE FROM " + QuoteIdentifier(table) + " WHERE " +
         MatchingCondition(connection, shape, values) + " LIMIT 1";
}

bool UpdateOneRow(db::Connection& connection, std::string_view table, const TableRows& shape,
                  const RowValues& before, const RowValues& after) {
  const std::string update = UpdateStatement(connection, table, shape, before, after);
  // If the update is empty or exec does not report exactly 1, the SELECT checks for a row already
  // holding after. For example, if another writer already set the same values, the update matches
  // nothing, the SELECT finds the row, and the result is true.
  if (!update.empty() && connection.exec(update) == 1) return true;
  // Nothing changed: either the row already held the new values or it is gone.
  const db::Result found =
      connection.query("SELECT 1 FROM " + QuoteIdentifier(table) + " WHERE " +
                       MatchingCondition(connection, shape, after) + " LIMIT 1");
  return !found.empty();
}

}  // namespace kovo::admin
