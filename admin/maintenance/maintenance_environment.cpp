#include "admin/maintenance/maintenance_environment.h"

#include <exception>

#include "server/logging/daily_log_file.h"

namespace kovo::admin {

std::function<void(const std::string&)> DailyLogWriter(const MaintenanceEnvironment& env) {
  if (env.writeLog) return env.writeLog;
  return [](const std::string& line) {
    try {
      logging::WriteLogFile(line);
    } catch (const std::exception&) {
      // The window still shows the table's status; only the note in the file is lost.
    }
  };
}

}  // namespace kovo::admin
