#pragma once
// cp949 to UTF-8 by table: the form of every cp949 character is read from iconv once, so large
// results (the object service's selects) convert without a call per value.

#include <string>
#include <string_view>

namespace kovo::text {

// Appends the UTF-8 of `cp949` to `out`, exactly as iconv converts it, with U+FFFD for each
// byte that starts no character (a lead byte cut off at the end of a field, for example).
void appendUtf8(std::string& out, std::string_view cp949);

}  // namespace kovo::text
