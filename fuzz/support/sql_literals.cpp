/*
 * Splits a statement in one pass. Text outside quotes goes to the skeleton unchanged, and each
 * quoted run is decoded into one literal and written into the skeleton as a single ?.
 * CheckLiterals runs SplitSql and then compares the decoded literals, one by one, with the
 * expected values.
 */
#include "fuzz/support/sql_literals.h"

#include "fuzz/support/fuzz_check.h"

namespace kovo::fuzz {
namespace {

// Maps the byte after a backslash to the byte it stands for, so \n gives a line feed and \0 a NUL.
char Unescaped(char c) {
  switch (c) {
    case '0':
      return '\0';
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 'Z':
      return '\x1a';
    case 'b':
      return '\b';
    case 't':
      return '\t';
    default:
      return c;  // \\ \' \" and any other byte stand for themselves
  }
}

}  // namespace

std::optional<SqlParts> SplitSql(std::string_view statement) {
  SqlParts parts;
  std::size_t i = 0;
  while (i < statement.size()) {
    if (statement[i] != '\'') {
      parts.skeleton += statement[i++];
      continue;
    }
    std::string literal;
    ++i;
    for (;;) {
      // Input that ends inside a literal, or right after its backslash, is not a closed statement.
      if (i >= statement.size()) return std::nullopt;
      const char c = statement[i++];
      if (c == '\\') {
        if (i >= statement.size()) return std::nullopt;
        literal += Unescaped(statement[i++]);
      } else if (c == '\'') {
        // A doubled quote inside a literal is one quote, so 'it''s' decodes to it's; a lone quote
        // ends the literal.
        if (i < statement.size() && statement[i] == '\'') {
          literal += '\'';
          ++i;
        } else {
          break;
        }
      } else {
        literal += c;
      }
    }
    parts.skeleton += '?';
    parts.literals.push_back(std::move(literal));
  }
  return parts;
}

std::string CheckLiterals(std::string_view statement, const std::vector<std::string>& values) {
  const std::optional<SqlParts> parts = SplitSql(statement);
  Check(parts.has_value(), "a literal of the statement is not closed", statement);
  Check(parts->literals.size() == values.size(), "the statement has another number of literals",
        statement);
  for (std::size_t i = 0; i < values.size(); ++i) {
    Check(parts->literals[i] == values[i], "a value did not come out of its literal whole",
          statement);
  }
  return parts->skeleton;
}

}  // namespace kovo::fuzz
