#pragma once
// A Log for tests: keeps every line given to AddLog, in call order, from any thread.

#include <mutex>
#include <string>
#include <vector>

#include "server/core/log.h"

namespace kovo {

class RecordingLog final : public Log {
 public:
  void AddLog(const std::string& text) override;

  std::vector<std::string> lines() const;  // cp949, in the order added
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace kovo
