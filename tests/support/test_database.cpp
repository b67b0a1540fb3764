/*
 * Creates throwaway MariaDB databases and a temporary program folder for tests, and turns query
 * results into strings. TestDatabase's constructor uses a server connection with no database
 * chosen to drop and create a uniquely named database, then points its own connection at it and
 * loads the schema file into it. If connecting or loading fails, the constructor drops the
 * database again and rethrows. TestConfigFolder makes a temporary folder and points
 * KOVOSERVER_HOME at it until it is destroyed, and its writers fill config.ini there. QueryRows
 * flattens each row of a query into one "|"-joined string.
 */
#include "tests/support/test_database.h"

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace kovo {
namespace {

// An unset variable and an empty one both give the fallback, so KOVO_TEST_DB_PORT="" still yields
// "33306".
std::string environment(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return (value != nullptr && *value != '\0') ? std::string(value) : std::string(fallback);
}

// The pid keeps names apart across processes and the atomic counter keeps them apart within one
// process, even across threads; the second database made by pid 4242 is kovo_t_4242_2.
std::string uniqueDatabaseName() {
  static std::atomic<int> counter{0};
  return "kovo_t_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
}

// Also true for empty text, so a statement made only of blanks and newlines is never sent.
bool blank(const std::string& text) {
  return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

}  // namespace

db::Settings TestDatabase::serverSettings() {
  db::Settings settings;
  settings.host = environment("KOVO_TEST_DB_HOST", "127.0.0.1");
  settings.port = environment("KOVO_TEST_DB_PORT", "33306");
  settings.user = environment("KOVO_TEST_DB_USER", "root");
  return settings;
}

TestDatabase::TestDatabase() {
  settings_ = serverSettings();
  // The name is chosen before the database exists, so the catch below can drop it by name.
  const std::string name = uniqueDatabaseName();
  {
    // The block ends this server connection's lifetime before the fixture's own connection opens.
    db::Connection server(serverSettings());
    server.connect();
    // A run that crashed under the same process id may have left it behind.
    server.exec("DROP DATABASE IF EXISTS `" + name + "`");
    server.exec("CREATE DATABASE `" + name + "` CHARACTER SET latin1 COLLATE latin1_bin");
  }
  // The database is filled in only after CREATE succeeded; serverSettings() itself never carries
  // one.
  settings_.database = name;
  connection_.setSettings(settings_);
  try {
    connection_.connect();
    loadSchema();
  } catch (...) {
    db::Connection server(serverSettings());
    try {
      server.connect();
      server.exec("DROP DATABASE IF EXISTS `" + name + "`");
    } catch (const db::Error&) {
    }
    throw;
  }
}

TestDatabase::~TestDatabase() {
  // A destructor must not throw, so every db::Error here is caught. The fixture's own session is
  // ended before the drop runs.
  try {
    connection_.disconnect();
    db::Connection server(serverSettings());
    server.connect();
    server.exec("DROP DATABASE IF EXISTS `" + settings_.database + "`");
  } catch (const db::Error&) {
    // Leaves a database behind; the next run under this process id drops it.
  }
}

// The schema holds CREATE statements and "--" comment lines; a statement ends with ';' at the
// end of a line.
void TestDatabase::loadSchema() {
  // Without a schema file the database stays empty, with no error.
  std::ifstream file(KOVO_SOURCE_DIR "/db/schema.sql", std::ios::binary);
  if (!file) return;
  std::string statement;
  std::string line;
  while (std::getline(file, line)) {
    // Strips the carriage return of CRLF files, so that a ';' before it is still seen as the
    // line's end.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t first = line.find_first_not_of(" \t");
    // Blank lines and lines starting with "--" after indentation are skipped even inside a
    // statement; a "--" after code on the same line is kept.
    if (first == std::string::npos || line.compare(first, 2, "--") == 0) continue;
    const std::size_t last = line.find_last_not_of(" \t");
    // last is valid here because the line has at least one non-blank character. substr(0, last)
    // keeps everything before the ';' and drops it with any trailing blanks: "  id INT);  "
    // becomes "  id INT)".
    if (line[last] == ';') {
      statement += line.substr(0, last);
      if (!blank(statement)) connection_.exec(statement);
      statement.clear();
    } else {
      // A line without a final ';' is joined to the next one with a newline between them.
      statement += line + "\n";
    }
  }
  // Runs a last statement that has no closing ';'.
  if (!blank(statement)) connection_.exec(statement);
}

TestConfigFolder::TestConfigFolder() {
  // mkdtemp rewrites the XXXXXX in place, so it needs the string's writable buffer.
  std::string pattern = (std::filesystem::temp_directory_path() / "kovo_home_XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  // A variable that is set but empty still counts as set and is restored as empty.
  if (const char* home = std::getenv("KOVOSERVER_HOME"); home != nullptr) {
    hadHome_ = true;
    previousHome_ = home;
  }
  ::setenv("KOVOSERVER_HOME", path_.c_str(), 1);
}

TestConfigFolder::~TestConfigFolder() {
  if (hadHome_) {
    ::setenv("KOVOSERVER_HOME", previousHome_.c_str(), 1);
  } else {
    ::unsetenv("KOVOSERVER_HOME");
  }
  // The error_code overload keeps the destructor from throwing when the folder cannot be removed.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void TestConfigFolder::writeConfig(const std::string& content) const {
  // trunc replaces any earlier content; binary writes "\r\n" and cp949 bytes unchanged.
  std::ofstream file(configIniPath(), std::ios::binary | std::ios::trunc);
  file << content;
  // Failing to open the file also leaves the stream failed, so that case throws here as well.
  if (!file.flush()) throw std::runtime_error("cannot write " + configIniPath());
}

void TestConfigFolder::writeDatabaseSection(
    const std::vector<std::pair<std::string, std::string>>& entries) const {
  // Lines end with CRLF, as the file's readers receive them.
  std::string content = "[DATABASE]\r\n";
  for (const auto& [key, value] : entries) content += key + "=" + value + "\r\n";
  writeConfig(content);
}

void TestConfigFolder::writeDatabaseSectionFor(const db::Settings& settings) const {
  // The password is always written empty.
  writeDatabaseSection({{"HOST", settings.host},
                        {"PORT", settings.port},
                        {"NAME", settings.database},
                        {"USER", settings.user},
                        {"PASSWORD", ""}});
}

// Values are joined without escaping, so a value containing "|" cannot be told from two values: a
// row ("a|b", "c") reads "a|b|c".
std::vector<std::string> QueryRows(db::Connection& connection, const std::string& sql) {
  std::vector<std::string> rows;
  db::Result result = connection.query(sql);
  while (result.next()) {
    std::string row;
    for (std::size_t i = 0; i < result.fieldCount(); ++i)
      row += (i == 0 ? "" : "|") + result.value(i);
    rows.push_back(row);
  }
  return rows;
}

}  // namespace kovo
