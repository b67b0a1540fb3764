/*
 * Load copies a SELECT's column names, declared lengths and numeric kinds into parallel vectors,
 * then every row as optional strings. Name lookups ignore ASCII case, and find compares whole
 * rows.
 */
#include "admin/records/table_rows.h"

#include <mysql.h>

#include <algorithm>

#include "platform/text.h"

namespace kovo::admin {
namespace {

// Integer, decimal and floating types count as numeric; every other type does not.
bool IsNumericType(int type) {
  switch (type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
      return true;
    default:
      return false;
  }
}

}  // namespace

TableRows TableRows::Load(db::Connection& connection, const std::string& sql) {
  db::Result result = connection.query(sql);
  TableRows rows;
  for (const db::Field& field : result.fields()) {
    rows.names_.push_back(field.name);
    rows.widths_.push_back(static_cast<int>(field.length));
    rows.numeric_.push_back(IsNumericType(field.type));
  }
  while (result.next()) {
    RowValues values;
    for (std::size_t i = 0; i < result.fieldCount(); ++i) {
      // A NULL cell becomes nullopt so that it stays apart from an empty string; each row holds
      // fieldCount values.
      values.push_back(result.isNull(i) ? Value() : Value(result.value(i)));
    }
    rows.rows_.push_back(std::move(values));
  }
  return rows;
}

bool TableRows::hasColumn(std::string_view name) const {
  return std::any_of(names_.begin(), names_.end(), [&](const std::string& column) {
    return text::equalsIgnoringAsciiCase(column, name);
  });
}

std::size_t TableRows::column(std::string_view name) const {
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (text::equalsIgnoringAsciiCase(names_[i], name)) return i;
  }
  throw db::Error("unknown column " + std::string(name));
}

std::string TableRows::text(std::size_t index, std::string_view name) const {
  // A bad row index throws std::out_of_range from row(), and an unknown name throws db::Error from
  // column().
  return row(index).at(column(name)).value_or("");
}

int TableRows::find(const RowValues& values) const {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    // The first match wins, so duplicate rows give the lowest index; nullopt equals only nullopt.
    if (rows_[i] == values) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace kovo::admin
