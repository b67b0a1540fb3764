#pragma once
// Writing single rows of tables that have no key. A row is named by all of its original values:
// an UPDATE or DELETE matches every column exactly (text byte for byte, trailing blanks
// included; NULL as NULL; numbers by value) and touches at most one row (LIMIT 1), so of two
// identical rows one changes and the other stays. Every value is escaped; identifiers are our
// own column names, quoted with backticks.

#include <cstdint>
#include <string>
#include <string_view>

#include "admin/records/table_rows.h"
#include "platform/db.h"

namespace kovo::admin {

// `name` between backticks, a backtick inside doubled.
std::string QuoteIdentifier(std::string_view name);

// The WHERE condition that matches a row holding `values` (in the columns of `shape`).
std::string MatchingCondition(const db::Connection& connection, const TableRows& shape,
                              const RowValues& values);

// INSERT of `values`; NULL values are left out, so those columns take NULL.
std::string InsertStatement(const db::Connection& connection, std::string_view table,
                            const TableRows& shape, const RowValues& values);
// UPDATE of the columns whose value differs between `before` and `after`, on one row holding
// `before`. Empty when nothing differs.
std::string UpdateStatement(const db::Connection& connection, std::string_view table,
                            const TableRows& shape, const RowValues& before,
                            const RowValues& after);
// DELETE of one row holding `values`.
std::string DeleteStatement(const db::Connection& connection, std::string_view table,
                            const TableRows& shape, const RowValues& values);

// Runs UpdateStatement. True when a row holds `after` afterwards: the update changed one, or the
// row already held those values. False when no row held `before` (someone else changed or
// deleted it) and no row holds `after` either. db::Error passes on.
bool UpdateOneRow(db::Connection& connection, std::string_view table, const TableRows& shape,
                  const RowValues& before, const RowValues& after);

}  // namespace kovo::admin
