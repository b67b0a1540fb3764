#pragma once
// The table-restore script in the program folder, which recreates dropped tables from the
// schema (see TableRestore.sh beside this file; the build puts it and schema.sql beside the
// server program).

#include <string>

#include "platform/process.h"

namespace kovo::admin {

// `folder` (empty: programFolder()) + "/TableRestore.sh".
std::string TableRestoreScriptPath(const std::string& folder = {});

// Starts the script of `folder` (empty: programFolder()) detached, without arguments: it reads
// the database and its login from the config.ini beside it, so no secret appears on a command
// line. An empty handle when it cannot be started.
process::ProcessHandle StartTableRestore(const std::string& folder = {});

}  // namespace kovo::admin
