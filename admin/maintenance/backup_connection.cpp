#include "admin/maintenance/backup_connection.h"

#include "server/database/connect_db.h"

namespace kovo::admin {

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

}  // namespace kovo::admin
