/*
 * Builds the logic objects' MaintenanceEnvironment from a window's context: both server
 * connections go to its constructor, then the callbacks, program folder and backup database name
 * are assigned.
 */
#include "admin/maintenance_windows/maintenance_context.h"

namespace kovo::admin {

MaintenanceEnvironment EnvironmentOf(const MaintenanceContext& context) {
  MaintenanceEnvironment env{context.database.Mydb1(), context.database.MybackupDB()};
  env.backupDatabase = context.backupDatabase;
  env.serveEvents = context.serveEvents;
  env.writeLog = context.writeLog;
  env.programFolder = context.programFolder;
  return env;
}

}  // namespace kovo::admin
