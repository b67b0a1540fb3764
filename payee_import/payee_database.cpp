/*
 * Builds the connection settings for a chosen database name, taking host, port, user and password
 * from config.ini only when that file names a database, and connects the tool's single connection
 * with them.
 */
#include "payee_import/payee_database.h"

#include <exception>

#include "platform/ini.h"
#include "platform/program_folder.h"

namespace kovo::payee {

db::Settings LoginSettings(const std::string& databaseName) {
  db::Settings settings{"localhost", "3306", databaseName, "root", ""};
  const IniFile config(configIniPath());
  if (!config.readString("DATABASE", "NAME", "").empty()) {
    settings.host = config.readString("DATABASE", "HOST", settings.host);
    settings.port = config.readString("DATABASE", "PORT", settings.port);
    settings.user = config.readString("DATABASE", "USER", settings.user);
    settings.password = config.readString("DATABASE", "PASSWORD", settings.password);
  }
  return settings;
}

bool Tdm::Connect(const std::string& databaseName) {
  db_.disconnect();
  db_.setSettings(LoginSettings(databaseName));
  try {
    // Any std::exception from connect counts as a refusal; its message is dropped, and the
    // connection stays as connect left it.
    db_.connect();
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

}  // namespace kovo::payee
