#include "admin/maintenance/backup_connection.h"

#include "server/database/connect_db.h"

namespace kovo::admin {
namespace {

// The server's identity and the connection's database, in lower case (database names are
// matched without regard to case).
std::string WhereItPoints(db::Connection& connection) {
  db::Result result = connection.query("SELECT @@hostname, @@port, @@datadir, LOWER(DATABASE())");
  std::string where;
  if (result.next()) {
    for (std::size_t i = 0; i < result.fieldCount(); ++i) where += result.value(i) + '\n';
  }
  return where;
}

}  // namespace

void ConnectBackupDatabase(db::Connection& backup, const std::string& name, bool readConfig) {
  if (readConfig && !backup.connected()) {
    // Its result is not the last word: the database name may still change below.
    database::ConnectDB(backup, "BACKUP");
  }
  if (backup.settings().database != name) {
    db::Settings settings = backup.settings();
    settings.database = name;
    backup.disconnect();
    backup.setSettings(std::move(settings));
  }
  backup.connect();
}

bool SameDatabase(db::Connection& first, db::Connection& second) {
  return WhereItPoints(first) == WhereItPoints(second);
}

}  // namespace kovo::admin
