#include "server/database/connect_db.h"

#include <exception>
#include <utility>

#include "platform/ini.h"
#include "platform/program_folder.h"

namespace kovo::database {

bool ConnectDB(db::Connection& Db, const std::string& Kind) {
  const IniFile config(configIniPath());
  if (config.sectionExists("DATABASE") && !config.readString("DATABASE", "NAME", "").empty()) {
    db::Settings settings;
    settings.host = config.readString("DATABASE", "HOST", "LocalHost");
    settings.port = config.readString("DATABASE", "PORT", "3306");
    settings.database =
        Kind == "BACKUP" ? std::string("backup") : config.readString("DATABASE", "NAME", "KOVOMS");
    settings.user = config.readString("DATABASE", "USER", "root");
    settings.password = config.readString("DATABASE", "PASSWORD", "");
    if (Db.connected() &&
        (settings.host != Db.settings().host || settings.database != Db.settings().database)) {
      Db.disconnect();
    }
    Db.setSettings(std::move(settings));
  }
  try {
    Db.connect();
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

}  // namespace kovo::database
