/*
 * Replaces every non-overlapping occurrence of one text by another in a single left-to-right pass.
 */
#include "admin/copy/replace_all.h"

namespace kovo::admin {

std::string ReplaceAll(std::string_view S, std::string_view OldText, std::string_view NewText) {
  if (OldText.empty()) return std::string(S);
  std::string result;
  std::size_t start = 0;
  for (std::size_t found = S.find(OldText); found != std::string_view::npos;
       found = S.find(OldText, start)) {
    result.append(S.substr(start, found - start));
    result.append(NewText);
    // Resuming past the whole match prevents overlap: replacing "aa" by "b" in "aaa" gives "ba".
    start = found + OldText.size();
  }
  result.append(S.substr(start));
  return result;
}

}  // namespace kovo::admin
