/*
 * Expands a pattern in one pass, appending literal runs converted to cp949 and, for each {name},
 * the caller's value unchanged.
 */
#include "server/builders/text_pattern.h"

#include <stdexcept>

#include "platform/text.h"

namespace kovo::builders {

std::string ExpandPattern(std::string_view pattern, const PlaceholderValues& valueOf) {
  std::string expanded;
  std::size_t pos = 0;
  while (pos < pattern.size()) {
    const std::size_t open = pattern.find_first_of("{}", pos);
    // With no brace left, npos as the count takes the rest of the pattern: "Hi {user}!" appends
    // "Hi ", then the value of user, then "!".
    expanded +=
        text::toCp949(pattern.substr(pos, open == std::string_view::npos ? open : open - pos));
    if (open == std::string_view::npos) break;
    const std::size_t close = pattern.find('}', open + 1);
    // A '}' reached before any '{' is a closer without its opener.
    if (pattern[open] == '}' || close == std::string_view::npos)
      throw std::logic_error("unbalanced brace in pattern: " + std::string(pattern));
    const std::string_view name = pattern.substr(open + 1, close - open - 1);
    std::optional<std::string> value = valueOf(name);
    if (!value) throw std::logic_error("unknown placeholder {" + std::string(name) + "}");
    expanded += *value;
    pos = close + 1;
  }
  return expanded;
}

}  // namespace kovo::builders
