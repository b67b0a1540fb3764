#pragma once
// Applying config.ini's [DATABASE] section to a connection and opening it.

#include <optional>
#include <string>

#include "platform/db.h"
#include "platform/ini.h"

namespace kovo::database {

// Kind "BACKUP" selects the backup database; any other kind the live one.
// When config.ini's [DATABASE] section holds a NAME that is not empty, the connection takes
// HOST ("LocalHost"), PORT ("3306"), the database ("backup" for kind "BACKUP", else NAME),
// USER ("root") and PASSWORD (empty) from it, defaults in brackets; otherwise it keeps its own
// settings. A change of host or database closes an open connection first; a change of port,
// user or password alone is only stored, and the open connection stays as it is. Returns true
// when the connection is open afterwards. A failure is reported only by the result (and, when
// `refusal` is given, the database's error in it): nothing is shown or logged, so the password
// never reaches a log.
bool ConnectDB(db::Connection& Db, const std::string& Kind,
               std::optional<db::Error>* refusal = nullptr);

// PORT takes whole numbers from 1 to 65535; ConnectDB uses "3306" for any other value. The line
// for the log that says so, "" when the port is used as written or the section is not used.
std::string DatabasePortProblem(const IniFile& config);

}  // namespace kovo::database
