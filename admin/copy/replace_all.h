#pragma once
// Plain text replacement, used to double the backslashes of a path before it goes into a
// statement.

#include <string>
#include <string_view>

namespace kovo::admin {

// S with every occurrence of OldText, taken from left to right without overlap, replaced by
// NewText. The inserted text is never searched again; an empty OldText changes nothing.
std::string ReplaceAll(std::string_view S, std::string_view OldText, std::string_view NewText);

}  // namespace kovo::admin
