#include "fuzz/support/fuzz_check.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace kovo::fuzz {

void Fail(std::string_view what, std::string_view detail) {
  // Bytes as escapes, so a report shows exactly what broke the property.
  std::string shown;
  for (const unsigned char c : detail) {
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      shown += static_cast<char>(c);
    } else {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02x", c);
      shown += escape;
    }
  }
  std::fprintf(stderr, "fuzz property broken: %.*s\n  %s\n", static_cast<int>(what.size()),
               what.data(), shown.c_str());
  std::abort();
}

}  // namespace kovo::fuzz
