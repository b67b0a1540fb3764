#pragma once
// What the maintenance tools need of the program around them: its two database connections,
// the name of the backup database, the daily log and the program folder.

#include <cstddef>
#include <functional>
#include <string>

#include "admin/copy/copy_hooks.h"
#include "platform/db.h"

namespace kovo::admin {

struct MaintenanceEnvironment {
  // The program's live connection (Mydb1). The tools only read its settings, to open
  // connections of their own (and to end their sessions when the program ends during a run):
  // its statements keep the bounds the server gives them.
  db::Connection& live;
  // The connection to the backup database (MybackupDB), which only these tools use; their
  // worker thread runs its statements.
  db::Connection& backup;
  std::string backupDatabase = "backup";
  // Called on the main thread each time a run has shown another table or batch (the program's
  // events are served all along, while the statements run on a worker thread); empty: nothing.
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
