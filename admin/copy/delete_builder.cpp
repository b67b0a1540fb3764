/*
 * Builds the text of a DELETE on one table, picking the WHERE clause by which column names are
 * empty. Names go through quoteIdentifier and values through the connection's quote.
 */
#include "admin/copy/delete_builder.h"

#include "admin/copy/sql_text.h"

namespace kovo::admin {

std::string MakeDeleteSql(std::string_view table, std::string_view Col1, std::string_view Val1,
                          std::string_view Col2, std::string_view Val2,
                          const db::Connection& quoting) {
  const std::string statement = "delete from " + quoteIdentifier(table);
  if (!Col1.empty() && !Col2.empty()) {
    return statement + " where " + quoteIdentifier(Col1) + ">=" + quoting.quote(Val1) + " and   " +
           quoteIdentifier(Col2) + "<=" + quoting.quote(Val2);
  }
  // Unlike the two-column form, this bound is strict, and Col1 and Val1 are ignored.
  if (!Col2.empty()) {
    return statement + " where " + quoteIdentifier(Col2) + " < " + quoting.quote(Val2);
  }
  // Reached whenever Col2 is empty, even with Col1 given, so the statement removes every row.
  return statement;
}

}  // namespace kovo::admin
