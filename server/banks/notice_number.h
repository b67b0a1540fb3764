#pragma once
// Notice numbers as the notice tables hold them: six-digit text such as "000123".

#include <string_view>

namespace kovo::banks {

// The number a column holds: 0 for "" (no notice, or NULL), else its whole number. A value
// that is not a whole number throws db::Error, which ends the caller's event.
int NoticeNumberFromText(std::string_view text);

}  // namespace kovo::banks
