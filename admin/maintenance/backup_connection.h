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

// Whether two open connections reach the same database of the same server (whatever names
// the settings give the host). A copy between them would find every row already there, and its
// delete step would take the rows it just "copied". db::Error when either cannot answer.
bool SameDatabase(db::Connection& first, db::Connection& second);

}  // namespace kovo::admin
