#pragma once
// The import tool's one database connection (its data module). Only the database name changes
// while the tool runs, through the login window; host, port, user and password come from
// config.ini's [DATABASE] section beside the program, read as the server reads it.

#include <string>

#include "platform/db.h"

namespace kovo::payee {

// Settings for `databaseName`. When config.ini's [DATABASE] section holds a NAME that is not
// empty, HOST ("localhost"), PORT ("3306"), USER ("root") and PASSWORD (empty) are taken from
// it, defaults in brackets; otherwise the defaults apply. NAME itself is not used.
db::Settings LoginSettings(const std::string& databaseName);

class Tdm {
 public:
  db::Connection& db() { return db_; }

  // Closes an open connection, then connects to `databaseName` with LoginSettings (read anew,
  // so an edited config.ini counts at the next login). False when the server refuses; nothing
  // is shown or logged, so the password never reaches a log.
  bool Connect(const std::string& databaseName);

 private:
  db::Connection db_;
};

}  // namespace kovo::payee
