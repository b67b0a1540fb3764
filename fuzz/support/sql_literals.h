#pragma once
// Taking a statement apart as the database server would: its single-quoted literals with their
// backslash escapes undone, and the rest of the text with each literal as "?". A fuzz target
// builds a statement from outside bytes and checks that every value came out whole inside its
// own literal, so no byte of it can reach the statement's syntax.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovo::fuzz {

struct SqlParts {
  std::string skeleton;               // the statement with every literal as ?
  std::vector<std::string> literals;  // unescaped, in order
};

// nullopt when a literal is not closed or an escape is cut off.
std::optional<SqlParts> SplitSql(std::string_view statement);

// Splits `statement` and checks that its literals are `values`, in order (a failure aborts).
// Returns the skeleton.
std::string CheckLiterals(std::string_view statement, const std::vector<std::string>& values);

}  // namespace kovo::fuzz
