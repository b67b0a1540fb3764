#pragma once
// Building the INSERT with which a handler stores a received notice: quoted values escaped,
// bare values checked to be digits, and a copy of the text fit for the log.

#include <string>
#include <string_view>
#include <vector>

#include "platform/db.h"

namespace kovo::handlers {

// "INSERT INTO <table> (a, b) values ('x', 000123)". Quoted values are escaped on `connection`
// (which need not be open).
class InsertStatement {
 public:
  InsertStatement(const db::Connection& connection, std::string_view table);

  InsertStatement& Set(std::string_view column, std::string_view value);
  // A value kept out of the log: LoggedText shows it as '*' of the same length.
  InsertStatement& SetSecret(std::string_view column, std::string_view value);
  // A number written without quotes; throws std::invalid_argument unless `digits` is digits,
  // which the caller checks before it builds anything.
  InsertStatement& SetBare(std::string_view column, std::string_view digits);

  std::string Text() const { return Render(false); }
  std::string LoggedText() const { return Render(true); }

 private:
  enum class Kind { kQuoted, kSecret, kBare };
  struct Value {
    std::string column;
    std::string value;
    Kind kind;
  };
  std::string Render(bool maskSecrets) const;

  const db::Connection& connection_;
  std::string table_;
  std::vector<Value> values_;
};

}  // namespace kovo::handlers
