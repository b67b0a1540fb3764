/*
 * Builds the path of TableRestore.sh in the given folder, or in programFolder() when the folder is
 * empty, and starts that script through ExecProgram.
 */
#include "admin/maintenance/table_restore_script.h"

#include "platform/program_folder.h"

namespace kovo::admin {

std::string TableRestoreScriptPath(const std::string& folder) {
  return (folder.empty() ? programFolder() : folder) + "/TableRestore.sh";
}

process::ProcessHandle StartTableRestore(const std::string& folder) {
  return process::ExecProgram(TableRestoreScriptPath(folder));
}

}  // namespace kovo::admin
