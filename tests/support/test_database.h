#pragma once
// Database fixtures for tests against the private MariaDB server (scripts/db start).
// The server is found through KOVO_TEST_DB_HOST (127.0.0.1), KOVO_TEST_DB_PORT (33306) and
// KOVO_TEST_DB_USER (root); the password is empty.

#include <string>
#include <utility>
#include <vector>

#include "platform/db.h"

namespace kovo {

// A fresh database of its own (kovo_t_<pid>_<n>, latin1 with binary collation) holding the
// tables of db/schema.sql, or no table while that file does not exist. It is dropped again
// when the object goes. The constructor throws db::Error when the server cannot be reached or
// a schema statement fails.
class TestDatabase {
 public:
  TestDatabase();
  ~TestDatabase();
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  const std::string& name() const { return settings_.database; }
  // Settings that reach this database; copy them into connections under test.
  const db::Settings& settings() const { return settings_; }
  // A connection open on this database.
  db::Connection& connection() { return connection_; }

  // The private server with no database chosen.
  static db::Settings serverSettings();

 private:
  void loadSchema();

  db::Settings settings_;
  db::Connection connection_;
};

// Every row of `sql`, each row's values joined with "|" (NULL as "").
std::vector<std::string> QueryRows(db::Connection& connection, const std::string& sql);

// A temporary program folder: KOVOSERVER_HOME points at it while the object lives (the earlier
// value comes back afterwards) and the folder is removed at the end.
class TestConfigFolder {
 public:
  TestConfigFolder();
  ~TestConfigFolder();
  TestConfigFolder(const TestConfigFolder&) = delete;
  TestConfigFolder& operator=(const TestConfigFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string configIniPath() const { return path_ + "/config.ini"; }

  // config.ini with exactly this content (cp949 bytes).
  void writeConfig(const std::string& content) const;
  // config.ini holding only a [DATABASE] section with these keys and values, in this order.
  void writeDatabaseSection(const std::vector<std::pair<std::string, std::string>>& entries) const;
  // config.ini whose [DATABASE] section reaches `settings` (NAME its database, no password).
  void writeDatabaseSectionFor(const db::Settings& settings) const;

 private:
  std::string path_;
  bool hadHome_ = false;
  std::string previousHome_;
};

}  // namespace kovo
