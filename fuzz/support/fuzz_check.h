#pragma once
// What a fuzz target does when a property it checks does not hold: print why and abort, which
// libFuzzer reports as a crash and keeps the input for.

#include <string_view>

namespace kovo::fuzz {

[[noreturn]] void Fail(std::string_view what, std::string_view detail = {});

inline void Check(bool holds, std::string_view what, std::string_view detail = {}) {
  if (!holds) Fail(what, detail);
}

}  // namespace kovo::fuzz
