#pragma once
// What a window that edits the server's tables takes from the running server: the database
// (statements on Mydb1, "commit" through ExecUpdateSql) and the log. The server outlives the
// window.

#include "server/core/log.h"
#include "server/database/server_database.h"

namespace kovo::admin {

struct TableWindowContext {
  database::ServerDatabase& database;
  Log& log;
};

}  // namespace kovo::admin
