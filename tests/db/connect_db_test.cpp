/*
 * Tests ConnectDB and DatabasePortProblem against a live test database and a per-test config
 * folder, and checks how ServerDatabase keeps its select and action queries apart. Each table case
 * removes or rewrites config.ini, builds a fresh connection from the test database's own settings
 * and calls ConnectDB. It then checks the settings left on the connection, whether it connected,
 * and which schema the session is using. The other tests pin the port-problem text, that a new
 * NAME reopens an already open connection while a new port alone is only stored, and that a select
 * result stays readable until the next select or a failing one.
 */
#include "server/database/connect_db.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "server/database/server_database.h"
#include "tests/support/test_database.h"

namespace kovo::database {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Returns the schema the session is using, or an empty string when the query gives no row; the
// tests use it to prove ConnectDB really switched databases, not only stored the name.
std::string currentDatabase(db::Connection& connection) {
  db::Result result = connection.query("SELECT DATABASE()");
  return result.next() ? result.value(0) : std::string();
}

// Each test gets its own database and config folder; folder_ is where ConnectDB and IniFile find
// config.ini, since the tests write there and then call them with no path.
class ConnectDbTest : public ::testing::Test {
 protected:
  TestDatabase db_;
  TestConfigFolder folder_;
};

TEST_F(ConnectDbTest, AppliesTheDatabaseSectionOnlyWhenNameIsGiven) {
  const db::Settings own = db_.settings();
  const std::string& host = own.host;
  const std::string& port = own.port;
  const std::string& name = db_.name();
  // Probed once before the cases because "kind BACKUP" can only connect if a schema literally
  // named backup exists on this server; the answer becomes that case's expected outcome.
  const bool backupExists = [&] {
    db::Result r = db_.connection().query(
        "SELECT 1 FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = 'backup'");
    return !r.empty();
  }();

  // kind is passed as ConnectDB's second argument; expected is compared as a whole Settings, so
  // every key missing from the section must appear as its default value.
  struct Case {
    const char* label;
    std::optional<std::string> config;  // no value: no config.ini at all
    std::string kind;
    db::Settings expected;
    std::optional<bool> connects;  // no value: depends on what listens on port 3306
  };
  // Keys are written in the given order with CRLF line ends; an empty value still writes "KEY=",
  // so "empty NAME" tests a key that is present but blank.
  auto section = [](const Entries& entries) {
    std::string text = "[DATABASE]\r\n";
    for (const auto& [key, value] : entries) text += key + "=" + value + "\r\n";
    return text;
  };
  // In the first four cases the section is not used, so own is kept and the connection succeeds.
  // Once NAME is non-empty every key comes from the file, and missing ones default to LocalHost,
  // 3306, root and an empty password. "NAME without HOST" therefore expects a connection only when
  // the test server's host is 127.0.0.1. BACKUP swaps the database name for "backup" while HOST,
  // PORT and USER still come from the section.
  const Case cases[] = {
      {"no config.ini", std::nullopt, "", own, true},
      {"no DATABASE section", "[COM]\r\nPORT=1\r\n", "", own, true},
      {"no NAME", section({{"HOST", "nowhere.invalid"}, {"PORT", "1"}}), "", own, true},
      {"empty NAME", section({{"HOST", "nowhere.invalid"}, {"NAME", ""}}), "", own, true},
      {"NAME without HOST",
       section({{"PORT", port}, {"NAME", name}, {"USER", own.user}}),
       "",
       {"LocalHost", port, name, own.user, ""},
       host == "127.0.0.1"},
      {"NAME alone takes every default",
       section({{"NAME", name}}),
       "",
       {"LocalHost", "3306", name, "root", ""},
       std::nullopt},
      {"every key",
       section(
           {{"HOST", host}, {"PORT", port}, {"NAME", name}, {"USER", own.user}, {"PASSWORD", ""}}),
       "",
       {host, port, name, own.user, ""},
       true},
      {"wrong password",
       section({{"HOST", host},
                {"PORT", port},
                {"NAME", name},
                {"USER", own.user},
                {"PASSWORD", "wrong"}}),
       "",
       {host, port, name, own.user, "wrong"},
       false},
      // No port: the default's (DatabasePortProblem says so for the log).
      {"port out of range",
       section({{"HOST", host}, {"PORT", "70000"}, {"NAME", name}, {"USER", own.user}}),
       "",
       {host, "3306", name, own.user, ""},
       std::nullopt},
      {"kind BACKUP",
       section({{"HOST", host}, {"PORT", port}, {"NAME", name}, {"USER", own.user}}),
       "BACKUP",
       {host, port, "backup", own.user, ""},
       backupExists},
  };
  for (const Case& c : cases) {
    // Clears the previous case's file; the result of remove is ignored because on the first pass
    // there is no file to remove.
    std::remove(folder_.configIniPath().c_str());
    if (c.config) folder_.writeConfig(*c.config);
    // A fresh connection holding own lets the cases that ignore the section check that ConnectDB
    // left those settings exactly as they were.
    db::Connection connection(own);
    const bool connected = ConnectDB(connection, c.kind);
    EXPECT_EQ(connection.settings(), c.expected) << c.label;
    // The return value must match the connection's own state in every case, including those whose
    // outcome depends on what listens on 3306.
    EXPECT_EQ(connected, connection.connected()) << c.label;
    if (c.connects) {
      EXPECT_EQ(connected, *c.connects) << c.label;
    }
    // Skipped for BACKUP, where the session would be on backup; otherwise this confirms the
    // session is really on the configured schema.
    if (connected && c.expected.database == name) {
      EXPECT_EQ(currentDatabase(connection), name) << c.label;
    }
  }
}

// The text names the raw value and the default that applies; 65535 is accepted as the top of the
// range; and without NAME a bad port gives no text, just as ConnectDB ignores such a section.
TEST_F(ConnectDbTest, APortOutsideItsRangeIsNamedForTheLogWhereTheSectionIsUsed) {
  const auto problem = [this] { return DatabasePortProblem(IniFile(folder_.configIniPath())); };
  folder_.writeDatabaseSection({{"PORT", "-3306"}, {"NAME", "KOVOMS"}});
  EXPECT_EQ(problem(),
            "config.ini DATABASE PORT = -3306 is not a whole number from 1 to 65535; 3306 applies");
  folder_.writeDatabaseSection({{"PORT", "65535"}, {"NAME", "KOVOMS"}});
  EXPECT_EQ(problem(), "");
  // Without a NAME the section is not used, nor its port.
  folder_.writeDatabaseSection({{"PORT", "-3306"}});
  EXPECT_EQ(problem(), "");
}

// The connection is opened on db_ first, so ConnectDB meets an open session whose database differs
// from the one config.ini names.
TEST_F(ConnectDbTest, ChangingTheDatabaseReopensAnOpenConnection) {
  TestDatabase other;
  db::Connection connection(db_.settings());
  connection.connect();

  db::Settings changed = db_.settings();
  changed.database = other.name();
  folder_.writeDatabaseSection({{"HOST", changed.host},
                                {"PORT", changed.port},
                                {"NAME", changed.database},
                                {"USER", changed.user}});
  ASSERT_TRUE(ConnectDB(connection, ""));
  EXPECT_EQ(currentDatabase(connection), other.name());

  // A new port alone is stored; the open connection stays where it is.
  folder_.writeDatabaseSection(
      {{"HOST", changed.host}, {"PORT", "1"}, {"NAME", changed.database}, {"USER", changed.user}});
  // Port 1 reaches no server, yet ConnectDB returns true and the schema is unchanged: only a
  // change of database forces a reconnect.
  ASSERT_TRUE(ConnectDB(connection, ""));
  EXPECT_EQ(connection.settings().port, "1");
  EXPECT_EQ(currentDatabase(connection), other.name());
}

// MySelectQry holds the result of OpenSelectSql, and ExecUpdateSql runs on a separate action
// query, so the two must not disturb each other.
TEST_F(ConnectDbTest, SelectResultStaysReadableUntilTheNextSelect) {
  ServerDatabase server;
  server.Mydb1().setSettings(db_.settings());
  server.Mydb1().connect();
  server.ExecUpdateSql("CREATE TABLE scratch (id INT, txt VARCHAR(10))");
  server.ExecUpdateSql2("INSERT INTO scratch VALUES (1, 'a'), (2, 'b')");

  server.OpenSelectSql("SELECT txt FROM scratch ORDER BY id");
  // Statements on the action query leave the open select alone.
  server.ExecUpdateSql("DELETE FROM scratch WHERE id = 2");
  // The select ran before the DELETE, so it still holds two rows although only one is left in the
  // table.
  db::Result& rows = server.MySelectQry();
  EXPECT_EQ(rows.rowCount(), 2u);
  ASSERT_TRUE(rows.next());
  // The column was selected as txt; the test expects lookup by name to ignore case.
  EXPECT_EQ(rows.value("TXT"), "a");

  // COUNT sees 1 because the earlier DELETE has already taken effect.
  db::Result& next = server.OpenSelectSql2("SELECT COUNT(*) AS n FROM scratch");
  ASSERT_TRUE(next.next());
  EXPECT_EQ(next.value("n"), "1");

  // A failing select closes the previous result and reaches the caller.
  EXPECT_THROW(server.OpenSelectSql("SELECT * FROM no_such_table"), db::Error);
  // After the throw the old rows are gone (zero rows, next false), so a caller cannot read stale
  // data from the previous select.
  EXPECT_EQ(server.MySelectQry().rowCount(), 0u);
  EXPECT_FALSE(server.MySelectQry().next());
  EXPECT_THROW(server.ExecUpdateSql("DELETE FROM no_such_table"), db::Error);
}

}  // namespace
}  // namespace kovo::database
