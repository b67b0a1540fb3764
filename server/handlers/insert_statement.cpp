/*
 * Collects column and value pairs in call order and renders them on demand, so Text and LoggedText
 * list the same columns in the same order and differ only in how secret values appear.
 */
#include "server/handlers/insert_statement.h"

#include <stdexcept>

namespace kovo::handlers {

InsertStatement::InsertStatement(const db::Connection& connection, std::string_view table)
    : connection_(connection), table_(table) {}

InsertStatement& InsertStatement::Set(std::string_view column, std::string_view value) {
  values_.push_back({std::string(column), std::string(value), Kind::kQuoted});
  return *this;
}

InsertStatement& InsertStatement::SetSecret(std::string_view column, std::string_view value) {
  values_.push_back({std::string(column), std::string(value), Kind::kSecret});
  return *this;
}

InsertStatement& InsertStatement::SetBare(std::string_view column, std::string_view digits) {
  // The check comes before the push, so a refused value leaves the statement as it was.
  if (!db::isDigits(digits)) {
    throw std::invalid_argument("bare value of " + std::string(column) + " is not digits");
  }
  values_.push_back({std::string(column), std::string(digits), Kind::kBare});
  return *this;
}

std::string InsertStatement::Render(bool maskSecrets) const {
  std::string columns;
  std::string values;
  for (const Value& value : values_) {
    if (!columns.empty()) {
      columns += ", ";
      values += ", ";
    }
    columns += value.column;
    switch (value.kind) {
      case Kind::kBare:
        values += value.value;
        break;
      case Kind::kSecret:
        // The mask keeps only the length, so "123456" logs as '******', and it bypasses
        // connection_.quote.
        if (maskSecrets) {
          values += "'" + std::string(value.value.size(), '*') + "'";
          break;
        }
        [[fallthrough]];
      case Kind::kQuoted:
        values += connection_.quote(value.value);
        break;
    }
  }
  // With nothing set, this renders "INSERT INTO t () values ()".
  return "INSERT INTO " + table_ + " (" + columns + ") values (" + values + ")";
}

}  // namespace kovo::handlers
