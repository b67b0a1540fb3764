/*
 * Turns copy progress reports into daily-log lines for one table at a time. A new table name first
 * finishes the old one, and write() records the rows it logged so finish() can skip a repeat.
 */
#include "admin/maintenance/run_progress.h"

namespace kovo::admin {

ProgressLog::ProgressLog(std::function<void(const std::string&)> writeLog, std::uint64_t step)
    : writeLog_(std::move(writeLog)), step_(step == 0 ? 1 : step) {}

void ProgressLog::report(const CopyProgress& progress) {
  if (current_.table != progress.table) {
    finish();
    current_.table = std::string(progress.table);
    logged_ = 0;
  }
  current_.rowsDone = progress.rowsDone;
  current_.rowsToDo = progress.rowsToDo;
  // One line per step boundary crossed: with step 10000 and 10000 already logged, 19999 done gives
  // 1 > 1 and stays silent, while 20000 gives 2 > 1 and writes.
  if (current_.rowsToDo >= step_ && current_.rowsDone / step_ > logged_ / step_) write();
}

void ProgressLog::finish() {
  if (!current_.table.empty() && current_.rowsToDo >= step_ && logged_ != current_.rowsDone) {
    write();
  }
  current_ = RunProgress();
  logged_ = 0;
}

void ProgressLog::write() {
  logged_ = current_.rowsDone;
  if (writeLog_) {
    writeLog_(prefix_ + current_.table + " " + std::to_string(current_.rowsDone) + " / " +
              std::to_string(current_.rowsToDo));
  }
}

}  // namespace kovo::admin
