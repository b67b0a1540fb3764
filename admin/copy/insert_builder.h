#pragma once
// INSERT texts of the copied tables: the builder of one table for one row of text values, and
// the multi-row statement the copy engine writes a batch with.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "admin/copy/table_copy.h"
#include "platform/db.h"

namespace kovo::admin {

// One row's values in the order of its columns; nullopt is NULL.
using RowValues = std::vector<std::optional<std::string>>;

// The builder's columns followed by the carried ones: the columns of a copied row.
std::vector<CopyColumn> CopiedColumns(const TableCopy& table);

// "insert into `table` (`c1`, `c2`) values (v1, v2), (...)" for one or more rows, each value
// written by AppendValue: quoted and escaped, bare digits where its column is bare, NULL as
// NULL. RefusedValue when a bare value is not digits; std::invalid_argument when a row does not
// hold one value per column or there is no row.
std::string InsertText(std::string_view table, std::span<const CopyColumn> columns,
                       std::span<const RowValues* const> rows, const db::Connection& quoting);

// The table's builder (MakeInsertGiche and its sisters): one text value per builder column,
// in the builder's order, into the table as the builder writes it.
std::string MakeInsert(const TableCopy& table, std::span<const std::string> values,
                       const db::Connection& quoting);

}  // namespace kovo::admin
