#pragma once
// A Log that passes each distinct line on once: a setting that several parts read, or that is
// read again, is reported the first time only, while a changed value is reported anew. Any
// thread. Meant for the few lines about settings, whose texts it keeps.

#include <mutex>
#include <set>
#include <string>

#include "server/core/log.h"

namespace kovo {

class OnceOnlyLog final : public Log {
 public:
  explicit OnceOnlyLog(Log& log) : log_(log) {}

  void AddLog(const std::string& text) override;

 private:
  Log& log_;
  std::mutex mutex_;
  std::set<std::string> logged_;
};

}  // namespace kovo
