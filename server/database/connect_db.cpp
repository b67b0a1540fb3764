/*
 * Applies config.ini's [DATABASE] section to a connection's settings and opens it, turning a
 * thrown error into a false result.
 */
#include "server/database/connect_db.h"

#include <exception>
#include <utility>

#include "platform/ini.h"
#include "platform/program_folder.h"

namespace kovo::database {
namespace {

bool UsesDatabaseSection(const IniFile& config) {
  // A section whose NAME is empty counts as absent.
  return config.sectionExists("DATABASE") && !config.readString("DATABASE", "NAME", "").empty();
}

RangedInteger ReadPort(const IniFile& config) {
  // 3306 is the default; .problem carries the log line for a written value outside 1 to 65535.
  return config.readInteger("DATABASE", "PORT", 3306, {1, 65535});
}

}  // namespace

bool ConnectDB(db::Connection& Db, const std::string& Kind, std::optional<db::Error>* refusal) {
  const IniFile config(configIniPath());
  if (UsesDatabaseSection(config)) {
    db::Settings settings;
    settings.host = config.readString("DATABASE", "HOST", "LocalHost");
    settings.port = std::to_string(ReadPort(config).value);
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
  // Runs with or without the section; without it the connection's stored settings apply.
  try {
    Db.connect();
  } catch (const db::Error& error) {
    if (refusal != nullptr) *refusal = error;
    return false;
  } catch (const std::exception& error) {
    // A non-database exception still reaches the caller as a db::Error.
    if (refusal != nullptr) *refusal = db::Error(error.what());
    return false;
  }
  return true;
}

std::string DatabasePortProblem(const IniFile& config) {
  return UsesDatabaseSection(config) ? ReadPort(config).problem : "";
}

}  // namespace kovo::database
