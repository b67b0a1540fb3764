#pragma once
// The rows of one SELECT held in memory with NULL kept apart from "", as the record editors need
// them: a row is later found again by all of its values.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db.h"

namespace kovo::admin {

using Value = std::optional<std::string>;  // nullopt is NULL
using RowValues = std::vector<Value>;

// Columns as the SELECT names them, with the width the server declares (bytes, since the tables
// are latin1) and whether the column holds numbers. column() finds a name without regard to
// ASCII letter case; an unknown name throws db::Error.
class TableRows {
 public:
  TableRows() = default;
  // Runs `sql` on `connection` and keeps every row; db::Error passes on.
  static TableRows Load(db::Connection& connection, const std::string& sql);

  std::size_t columnCount() const { return names_.size(); }
  const std::vector<std::string>& names() const { return names_; }
  std::size_t column(std::string_view name) const;
  bool hasColumn(std::string_view name) const;
  int width(std::size_t column) const { return widths_.at(column); }
  bool numeric(std::size_t column) const { return numeric_.at(column); }

  std::size_t size() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }
  const RowValues& row(std::size_t index) const { return rows_.at(index); }
  const std::vector<RowValues>& rows() const { return rows_; }
  // The value of `name` in row `index`, NULL read as "".
  std::string text(std::size_t index, std::string_view name) const;
  // Index of the first row equal to `values` in every column, or -1.
  int find(const RowValues& values) const;

 private:
  std::vector<std::string> names_;
  std::vector<int> widths_;
  std::vector<bool> numeric_;
  std::vector<RowValues> rows_;
};

}  // namespace kovo::admin
