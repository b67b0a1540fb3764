#pragma once
// Opening the connection to the backup database.

#include <string>

#include "platform/db.h"

namespace kovo::admin {

// Opens `backup` on the database `name` (the program's "backup", or a test's own). With
// `readConfig` config.ini's [DATABASE] settings are applied first (ConnectDB, kind "BACKUP"),
// as the backup window does; without it the connection keeps the settings it holds, as the
// restore window does. A connection open on another database is reopened. db::Error when it
// cannot be opened; the password never reaches the message.
void ConnectBackupDatabase(db::Connection& backup, const std::string& name, bool readConfig);

}  // namespace kovo::admin
