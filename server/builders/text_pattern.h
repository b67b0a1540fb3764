#pragma once
// Statements and log lines of the builders are written as patterns: literal text with {name}
// placeholders, so that a builder's texts are data in its table entry. Literal text is written
// in UTF-8 and goes out as cp949; placeholder values are cp949 already and go out unchanged.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kovo::builders {

// The value of a placeholder, or nullopt when the name is not one the caller knows.
using PlaceholderValues = std::function<std::optional<std::string>(std::string_view name)>;

// The pattern with every {name} replaced by its value. An unknown name or a brace without its
// partner is a fault of the table and throws std::logic_error; tables check their patterns at
// compile time with PatternUsesOnly, so this does not happen at run time.
std::string ExpandPattern(std::string_view pattern, const PlaceholderValues& valueOf);

// A row column named in a pattern: {row:Message} is the current row's column Message.
inline constexpr std::string_view kRowColumnPrefix = "row:";

// True when every brace of the pattern opens or closes a placeholder and every placeholder is one
// of `names` (or a row column, when allowed).
constexpr bool PatternUsesOnly(std::string_view pattern, std::span<const std::string_view> names,
                               bool allowRowColumns = false) {
  std::size_t pos = 0;
  while (pos < pattern.size()) {
    const std::size_t open = pattern.find_first_of("{}", pos);
    if (open == std::string_view::npos) return true;
    if (pattern[open] == '}') return false;
    const std::size_t close = pattern.find_first_of("{}", open + 1);
    if (close == std::string_view::npos || pattern[close] == '{') return false;
    const std::string_view name = pattern.substr(open + 1, close - open - 1);
    bool known = allowRowColumns && name.starts_with(kRowColumnPrefix) &&
                 name.size() > kRowColumnPrefix.size();
    for (std::string_view candidate : names) known = known || candidate == name;
    if (!known) return false;
    pos = close + 1;
  }
  return true;
}

}  // namespace kovo::builders
