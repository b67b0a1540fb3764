#pragma once
// Log lines about peers the server refuses: at most one a minute for each key (an address, a
// cause), so a peer that comes back again and again cannot flood the log. The lines held back
// meanwhile are counted, and the key's next line carries the count. Time from kovo::clock().
// Main thread only.

#include <QtGlobal>
#include <map>
#include <string>

#include "server/core/log.h"

namespace kovo {

class ThrottledLog {
 public:
  static constexpr qint64 kIntervalMs = 60000;
  // Keys held at most; past it the oldest go (their counts logged first).
  static constexpr std::size_t kMaxKeys = 256;

  explicit ThrottledLog(Log& log) : log_(log) {}

  // Logs `line` unless a line of `key` was logged within the minute; then only counts it.
  void Add(const std::string& key, const std::string& line);

 private:
  struct Entry {
    qint64 loggedMs = 0;
    int held = 0;
    std::string line;  // the last line held back
  };
  void Forget(std::map<std::string, Entry>::iterator entry);

  Log& log_;
  std::map<std::string, Entry> entries_;
};

}  // namespace kovo
