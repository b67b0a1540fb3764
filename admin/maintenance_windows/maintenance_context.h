#pragma once
// What the maintenance windows take from the server.

#include <functional>
#include <string>

#include "admin/maintenance/maintenance_environment.h"
#include "server/database/server_database.h"

namespace kovo::admin {

// The server's two connections (Mydb1 live, MybackupDB backup), the daily log and the program
// folder. Everything must outlive the window it is given to.
struct MaintenanceContext {
  database::ServerDatabase& database;
  // Called on the main thread each time a run has shown another table or batch; empty: nothing.
  std::function<void()> serveEvents = {};
  // Appends one cp949 line to the daily log; empty: WriteLogFile.
  std::function<void(const std::string&)> writeLog = {};
  // Holds TableRestore.sh, schema.sql and config.ini; empty: programFolder().
  std::string programFolder = {};
  std::string backupDatabase = "backup";
};

// The logic objects' view of the same.
MaintenanceEnvironment EnvironmentOf(const MaintenanceContext& context);

}  // namespace kovo::admin
