#pragma once
// The first few of a series go through, the rest are only counted: of one connection's messages
// of other services, or its error packets, the first few are logged, and the count of the rest
// goes into one line at its close.

#include <cstdint>

namespace kovo {

class FirstFew {
 public:
  explicit FirstFew(int limit) : limit_(limit) {}

  // True for the first `limit` calls; every later one is counted.
  bool Pass() {
    if (passed_ < limit_) {
      ++passed_;
      return true;
    }
    ++counted_;
    return false;
  }
  // The calls past the limit.
  std::uint64_t counted() const { return counted_; }

 private:
  int limit_;
  int passed_ = 0;
  std::uint64_t counted_ = 0;
};

}  // namespace kovo
