#pragma once
// How far a long maintenance run has come: the data a window shows, and the daily-log lines
// that follow it.

#include <cstdint>
#include <functional>
#include <string>

#include "admin/copy/copy_hooks.h"

namespace kovo::admin {

// The table being worked on (empty when none) and its rows done of rows to do.
struct RunProgress {
  std::string table;
  std::uint64_t rowsDone = 0;
  std::uint64_t rowsToDo = 0;

  bool operator==(const RunProgress&) const = default;
};

// Writes "<prefix><table> <done> / <to do>" to the daily log each time a table passes another
// `step` rows, and when it ends (finish()), for tables of at least `step` rows; smaller tables
// write nothing.
class ProgressLog {
 public:
  static constexpr std::uint64_t kDefaultStep = 10000;

  explicit ProgressLog(std::function<void(const std::string&)> writeLog,
                       std::uint64_t step = kDefaultStep);

  // The words before the table name (cp949), for the steps that follow.
  void setPrefix(std::string prefix) { prefix_ = std::move(prefix); }
  void report(const CopyProgress& progress);
  // The table's last line, unless its last step already said it.
  void finish();

 private:
  void write();

  std::function<void(const std::string&)> writeLog_;
  std::uint64_t step_;
  std::string prefix_;
  RunProgress current_;
  std::uint64_t logged_ = 0;  // rows done at the last line of this table
};

}  // namespace kovo::admin
