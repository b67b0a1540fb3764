#pragma once
// A Log for fuzz targets: keeps nothing, so a long run holds no more memory than a short one.

#include <cstddef>
#include <string>

#include "server/core/log.h"

namespace kovo::fuzz {

class NullLog final : public Log {
 public:
  void AddLog(const std::string& text) override { bytes_ += text.size(); }
  std::size_t bytes() const { return bytes_; }

 private:
  std::size_t bytes_ = 0;
};

}  // namespace kovo::fuzz
