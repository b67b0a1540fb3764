#pragma once
// What the maintenance tools need of the program around them: its two database connections,
// the name of the backup database, a way to serve the program's events during long runs, the
// daily log and the program folder.

#include <cstddef>
#include <functional>
#include <string>

#include "admin/copy/copy_hooks.h"
#include "platform/db.h"

namespace kovo::admin {

struct MaintenanceEnvironment {
  // The program's live connection (Mydb1). The tools read its settings to open connections of
  // their own, and write the raised message-number counter through it; they never leave a
  // result or a transaction open on it.
  db::Connection& live;
  // The connection to the backup database (MybackupDB), which only these tools use.
  db::Connection& backup;
  std::string backupDatabase = "backup";
  // Serves the program's pending events (the server passes QCoreApplication::processEvents).
  std::function<void()> serveEvents = {};
  // Appends one cp949 line to the daily log; empty: WriteLogFile, whose failures are dropped.
  std::function<void(const std::string&)> writeLog = {};
  std::size_t batchRows = kDefaultBatchRows;
  // The program folder, which holds the table-restore script; empty: programFolder().
  std::string programFolder = {};
};

// env.writeLog, or the daily log file when it is empty.
std::function<void(const std::string&)> DailyLogWriter(const MaintenanceEnvironment& env);

}  // namespace kovo::admin
