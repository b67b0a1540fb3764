#include "admin/maintenance/table_restore_script.h"

#include "platform/program_folder.h"

namespace kovo::admin {

std::string TableRestoreScriptPath() { return programFolder() + "/TableRestore.sh"; }

process::ProcessHandle StartTableRestore() {
  return process::ExecProgram(TableRestoreScriptPath());
}

}  // namespace kovo::admin
