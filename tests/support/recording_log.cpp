/*
 * Appends each line under one mutex, and lines() returns a copy, so readers on other threads never
 * see a half-added line.
 */
#include "tests/support/recording_log.h"

namespace kovo {

void RecordingLog::AddLog(const std::string& text) {
  std::lock_guard lock(mutex_);
  lines_.push_back(text);
}

std::vector<std::string> RecordingLog::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

void RecordingLog::clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
}

}  // namespace kovo
