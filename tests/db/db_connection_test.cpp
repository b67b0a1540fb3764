#include "platform/db.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/text.h"
#include "tests/support/session_cutting_relay.h"
#include "tests/support/test_database.h"

namespace kovo::db {
namespace {

class DbConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_.connection().exec("CREATE TABLE scratch (id INT NOT NULL, txt VARCHAR(40) NULL)");
  }

  Connection& connection() { return db_.connection(); }

  TestDatabase db_;
};

TEST_F(DbConnectionTest, ValuesKeepEveryByteThroughEscape) {
  struct Case {
    const char* label;
    std::string value;
  };
  const std::vector<Case> cases = {
      {"cp949 pair with an ASCII trail byte", "\x8C\x63"},
      {"Korean text", "\xC7\xF6\xC0\xE7"},
      {"lone lead byte at the end", "ABC\xB0"},
      {"single quote", "O'Brien"},
      {"backslash", "C:\\Log\\"},
      {"lead byte before a quote", "\xBF'"},
      {"lead byte before a backslash", "\xBF\\"},
      {"double quote, CR, LF, Ctrl-Z", "a\"b\r\nc\x1A"},
      {"NUL inside", std::string("a\0b", 3)},
      {"trailing blanks", "ab  "},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    connection().exec("INSERT INTO scratch VALUES (" + std::to_string(i) + ", " +
                      connection().quote(cases[i].value) + ")");
  }
  Result result = connection().query("SELECT id, txt FROM scratch ORDER BY id");
  ASSERT_EQ(result.rowCount(), cases.size());
  for (const Case& c : cases) {
    ASSERT_TRUE(result.next());
    EXPECT_EQ(result.value("txt"), c.value) << c.label;
  }
  EXPECT_FALSE(result.next());
}

TEST_F(DbConnectionTest, ColumnsAreFoundByNameInAnyLetterCase) {
  connection().exec("INSERT INTO scratch VALUES (7, 'x')");
  Result result = connection().query("SELECT id AS SeqNo, txt FROM scratch");
  ASSERT_EQ(result.fieldCount(), 2u);
  EXPECT_EQ(result.field(0).name, "SeqNo");
  EXPECT_EQ(result.field(1).length, 40u);
  ASSERT_TRUE(result.next());
  for (const char* name : {"SeqNo", "seqno", "SEQNO", "sEqNo"}) {
    EXPECT_EQ(result.value(name), "7") << name;
  }
  EXPECT_EQ(result.value("TXT"), "x");
  EXPECT_THROW(result.value("missing"), Error);
  // Only the whole name: not a part of it, nor more than it.
  for (const char* name : {"Seq", "SeqNos", "tx", "txt ", ""}) {
    EXPECT_EQ(result.fieldIndex(name), -1) << name;
  }
}

TEST_F(DbConnectionTest, NullReadsAsEmptyText) {
  connection().exec("INSERT INTO scratch VALUES (1, NULL), (2, '')");
  Result result = connection().query("SELECT txt FROM scratch ORDER BY id");
  ASSERT_TRUE(result.next());
  EXPECT_EQ(result.value("txt"), "");
  EXPECT_TRUE(result.isNull("txt"));
  ASSERT_TRUE(result.next());
  EXPECT_EQ(result.value("txt"), "");
  EXPECT_FALSE(result.isNull("txt"));
}

TEST_F(DbConnectionTest, ExecCountsTheRowsChanged) {
  EXPECT_EQ(connection().exec("INSERT INTO scratch VALUES (1, 'a'), (2, 'b'), (3, 'c')"), 3u);
  EXPECT_EQ(connection().exec("UPDATE scratch SET txt = 'z' WHERE id >= 2"), 2u);
  EXPECT_EQ(connection().exec("UPDATE scratch SET txt = 'z' WHERE id >= 2"), 0u);
  EXPECT_EQ(connection().exec("DELETE FROM scratch"), 3u);
}

TEST_F(DbConnectionTest, ErrorsCarryTheServerMessage) {
  struct Case {
    const char* sql;
    unsigned int number;
    const char* fragment;
  };
  const Case cases[] = {
      {"SELECT no_such_column FROM scratch", 1054, "no_such_column"},
      {"SELEC 1", 1064, "SELEC 1"},
      {"INSERT INTO scratch (id) VALUES (NULL)", 1048, "'id'"},
  };
  for (const Case& c : cases) {
    for (bool asQuery : {false, true}) {
      const std::uint64_t failures = connection().failures();
      try {
        if (asQuery) {
          connection().query(c.sql);
        } else {
          connection().exec(c.sql);
        }
        ADD_FAILURE() << "no error for " << c.sql;
      } catch (const Error& e) {
        EXPECT_EQ(e.number(), c.number) << c.sql;
        EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
      }
      // Counted and kept, and not taken for one that may pass: the statement itself is wrong.
      EXPECT_EQ(connection().failures(), failures + 1) << c.sql;
      EXPECT_EQ(connection().lastError().number(), c.number) << c.sql;
      EXPECT_FALSE(isPassing(c.number)) << c.sql;
    }
  }
  EXPECT_EQ(connection().passingFailures(), 0u);
  // The connection stays usable after a failed statement.
  EXPECT_EQ(connection().exec("INSERT INTO scratch VALUES (1, 'a')"), 1u);
}

TEST_F(DbConnectionTest, StreamsManyRowsInOrder) {
  constexpr int kRows = 20000;
  connection().exec("INSERT INTO scratch SELECT seq, CONCAT('row', seq) FROM seq_1_to_" +
                    std::to_string(kRows));
  {
    Result result = connection().stream("SELECT id, txt FROM scratch ORDER BY id");
    EXPECT_TRUE(result.streaming());
    int expected = 0;
    while (result.next()) {
      ++expected;
      ASSERT_EQ(result.value("ID"), std::to_string(expected));
      ASSERT_EQ(result.value(1), "row" + std::to_string(expected));
    }
    EXPECT_EQ(expected, kRows);
    EXPECT_EQ(result.rowCount(), static_cast<std::uint64_t>(kRows));
  }
  {
    // Stopping early leaves the connection ready for its next statement.
    Result result = connection().stream("SELECT id FROM scratch");
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(result.next());
  }
  Result count = connection().query("SELECT COUNT(*) FROM scratch");
  ASSERT_TRUE(count.next());
  EXPECT_EQ(count.value(0), std::to_string(kRows));
}

TEST(DbConnect, LocalhostMeansTcpOnTheGivenPort) {
  Settings settings = TestDatabase::serverSettings();
  if (settings.host != "127.0.0.1") GTEST_SKIP() << "test server is not on this machine";
  for (const char* host : {"localhost", "LocalHost"}) {
    settings.host = host;
    Connection connection(settings);
    connection.connect();
    Result result = connection.query("SELECT @@port");
    ASSERT_TRUE(result.next());
    EXPECT_EQ(result.value(0), settings.port) << host;
  }
}

// A server removes the temporary files it finds in its temporary folder when it starts, so one
// shared with another server (the default /tmp) would lose that one's temporary tables.
TEST(DbConnect, ThePrivateServerKeepsItsTemporaryFilesInAFolderOfItsOwn) {
  const char* socket = std::getenv("KOVO_TEST_DB_SOCKET");
  if (socket == nullptr) GTEST_SKIP() << "not the private server of scripts/db";
  const std::string folder = std::filesystem::path(socket).parent_path().string() + "/tmp";
  Connection connection(TestDatabase::serverSettings());
  connection.connect();
  Result result = connection.query("SELECT @@tmpdir");
  ASSERT_TRUE(result.next());
  EXPECT_EQ(result.value(0), folder);
}

TEST(DbConnect, FailuresThrowAndLeaveTheConnectionClosed) {
  struct Case {
    const char* label;
    const char* port;
    const char* password;
    unsigned int number;
  };
  const std::string serverPort = TestDatabase::serverSettings().port;
  const Case cases[] = {
      {"wrong password", serverPort.c_str(), "wrong", 1045},
      {"port not a number", "33a06", "", 0},
  };
  for (const Case& c : cases) {
    Settings settings = TestDatabase::serverSettings();
    settings.port = c.port;
    settings.password = c.password;
    Connection connection(settings);
    try {
      connection.connect();
      ADD_FAILURE() << c.label;
    } catch (const Error& e) {
      EXPECT_EQ(e.number(), c.number) << c.label << ": " << e.what();
    }
    EXPECT_FALSE(connection.connected()) << c.label;
    EXPECT_THROW(connection.exec("SELECT 1"), Error) << c.label;
  }
}

// The server ends a session (a restart, its idle timeout, an operator's KILL). Ended while idle,
// the next statement connects again first and runs; ended in the middle of a statement, that
// statement fails (its outcome is unknown, so it is never run again) and the next one connects
// again. Losses and reconnections are reported.
TEST_F(DbConnectionTest, ALostConnectionConnectsAgainAndNeverRunsAStatementTwice) {
  enum class When { kIdle, kAfterAQuietSpell, kDuringAStatement };
  struct Case {
    const char* label;
    When when;
  } cases[] = {{"while idle", When::kIdle},
               {"after a quiet spell", When::kAfterAQuietSpell},
               {"during a statement", When::kDuringAStatement}};
  int id = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Connection connection(db_.settings());
    std::vector<std::string> events;
    connection.setEventLog([&](const std::string& line) { events.push_back(line); });
    connection.connect();
    Result own = connection.query("SELECT CONNECTION_ID()");
    ASSERT_TRUE(own.next());
    const std::string kill = "KILL CONNECTION " + own.value(0);

    if (c.when == When::kDuringAStatement) {
      auto running = std::async(std::launch::async, [&] {
        connection.exec("INSERT INTO scratch SELECT 99, 'unknown' FROM DUAL WHERE SLEEP(3) = 0");
      });
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      db_.connection().exec(kill);
      EXPECT_THROW(running.get(), Error);
      EXPECT_TRUE(connection.lost());
      EXPECT_FALSE(connection.connected());
    } else {
      db_.connection().exec(kill);
      if (c.when == When::kAfterAQuietSpell) {
        std::this_thread::sleep_for(Connection::kIdleCheck + std::chrono::milliseconds(100));
      }
    }
    connection.exec("INSERT INTO scratch VALUES (" + std::to_string(++id) + ", 'after')");
    EXPECT_FALSE(connection.lost());
    ASSERT_EQ(events.size(), 2u);
    // The line carries the error's number before its text, as every failure line does.
    const Settings& settings = db_.settings();
    const std::string lost = "Database connection lost : " + settings.user + "@" + settings.host +
                             ":" + settings.port + "/" + settings.database + " : ";
    ASSERT_TRUE(events[0].starts_with(lost)) << events[0];
    const std::string error = events[0].substr(lost.size());
    const std::size_t blank = error.find(' ');
    ASSERT_NE(blank, std::string::npos) << events[0];
    EXPECT_TRUE(isDigits(error.substr(0, blank)) &&
                isConnectionLoss(static_cast<unsigned>(std::stoul(error.substr(0, blank)))))
        << events[0];
    if (c.when == When::kDuringAStatement) {
      EXPECT_EQ(error.substr(0, blank), "2013") << events[0];
    }
    EXPECT_TRUE(events[1].starts_with("Database reconnected : ")) << events[1];
  }
  EXPECT_EQ(QueryRows(connection(), "SELECT id, txt FROM scratch ORDER BY id"),
            (std::vector<std::string>{"1|after", "2|after", "3|after"}));
}

TEST_F(DbConnectionTest, AliveSeesADeadConnectionAndConnectsItAgain) {
  Connection never(db_.settings());
  EXPECT_FALSE(never.alive());
  EXPECT_THROW(never.exec("SELECT 1"), Error);  // never opened: no connecting behind its back

  Connection connection(db_.settings());
  connection.connect();
  EXPECT_TRUE(connection.alive());
  Result own = connection.query("SELECT CONNECTION_ID()");
  ASSERT_TRUE(own.next());
  db_.connection().exec("KILL CONNECTION " + own.value(0));
  EXPECT_TRUE(connection.alive());
  EXPECT_TRUE(connection.connected());
  EXPECT_NO_THROW(connection.exec("SELECT 1"));

  connection.disconnect();
  EXPECT_FALSE(connection.alive());
}

// A connection that holds a transaction must not go on in a new session: it stays lost, and
// only connect() opens it again.
TEST_F(DbConnectionTest, WithoutReconnectionALostSessionStaysLost) {
  Connection connection(db_.settings());
  connection.setReconnect(false);
  connection.connect();
  connection.exec("START TRANSACTION");
  connection.exec("INSERT INTO scratch VALUES (1, 'pending')");
  Result own = connection.query("SELECT CONNECTION_ID()");
  ASSERT_TRUE(own.next());
  db_.connection().exec("KILL CONNECTION " + own.value(0));

  for (const char* statement : {"COMMIT", "SELECT 1"}) {
    try {
      connection.exec(statement);
      ADD_FAILURE() << statement << " ran in another session";
    } catch (const Error& error) {
      EXPECT_TRUE(isConnectionLoss(error.number())) << statement << ": " << error.what();
    }
  }
  EXPECT_FALSE(connection.alive());
  EXPECT_EQ(QueryRows(db_.connection(), "SELECT COUNT(*) FROM scratch"),
            std::vector<std::string>{"0"});

  connection.connect();
  EXPECT_NO_THROW(connection.exec("SELECT 1"));
}

// Another session holds a row or the whole table, or the server sends nothing back: a bounded
// statement fails within its bounds (1205, or a read time-out that loses the session), counted as
// passing, and the connection goes on with the bounds in its next session; an unbounded one
// would wait for the lock (up to a day for a table) or the server (for ever).
TEST_F(DbConnectionTest, BoundsEndStatementsThatWaitForALockOrASilentServer) {
  connection().exec("INSERT INTO scratch VALUES (1, 'a')");
  struct Case {
    const char* label;
    const char* holder;  // what another session holds meanwhile; "" for nothing
    const char* sql;
    unsigned int number;
  };
  const Case cases[] = {
      {"a row held", "SELECT * FROM scratch WHERE id = 1 FOR UPDATE",
       "UPDATE scratch SET txt = 'b' WHERE id = 1", 1205},
      {"a table locked", "LOCK TABLES scratch WRITE", "SELECT COUNT(*) FROM scratch", 1205},
      {"a server that takes too long", "", "SELECT SLEEP(5)", 2013},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Connection holder(db_.settings());
    holder.connect();
    holder.exec("START TRANSACTION");
    if (*c.holder != '\0') holder.exec(c.holder);

    Connection bounded(db_.settings());
    bounded.setBounds({.lockWaitSeconds = 1, .readWriteSeconds = 2});
    bounded.connect();
    const auto start = std::chrono::steady_clock::now();
    try {
      bounded.exec(c.sql);
      ADD_FAILURE() << "no error";
    } catch (const Error& error) {
      EXPECT_EQ(error.number(), c.number) << error.what();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    EXPECT_EQ(bounded.failures(), 1u);
    EXPECT_EQ(bounded.passingFailures(), 1u);
    EXPECT_EQ(bounded.lastError().number(), c.number);
    EXPECT_TRUE(isPassing(c.number));
    holder.disconnect();

    if (*c.holder == '\0') {
      // Lost to the time-out: not asked again at once.
      EXPECT_THROW(bounded.exec("SELECT 1"), Error);
      std::this_thread::sleep_for(Connection::kReconnectPause);
    }
    // The next statement runs, in a session with the same bounds; the lock gone, so does the
    // statement.
    EXPECT_EQ(QueryRows(bounded, "SELECT @@innodb_lock_wait_timeout, @@lock_wait_timeout"),
              std::vector<std::string>{"1|1"});
    if (*c.holder != '\0') {
      EXPECT_NO_THROW(bounded.exec(c.sql));
    }
  }
}

// The database's process stops while its host runs. A bounded connection gives up after its
// read/write time-out, whether a statement was under way or the connection was idle (then
// without waiting for a new session as well), and the statements that follow fail at once rather
// than each waiting again; a pause later it connects again.
TEST_F(DbConnectionTest, AFrozenServerCostsOneTimeOutNotOnePerStatement) {
  using Clock = std::chrono::steady_clock;
  for (const bool idleFirst : {false, true}) {
    SCOPED_TRACE(idleFirst ? "after a quiet spell" : "a statement under way");
    SessionCuttingRelay relay(db_.settings(), "");
    Connection connection(relay.settings());
    connection.setBounds({.lockWaitSeconds = 1, .readWriteSeconds = 2});
    connection.connect();
    connection.exec("SELECT 1");
    if (idleFirst) std::this_thread::sleep_for(Connection::kIdleCheck * 2);
    relay.Freeze(true);

    auto start = Clock::now();
    EXPECT_THROW(connection.exec("SELECT 1"), Error);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(1800));
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(4000));
    EXPECT_TRUE(connection.lost());
    EXPECT_TRUE(isConnectionLoss(connection.lastError().number()));

    start = Clock::now();
    EXPECT_THROW(connection.exec("SELECT 1"), Error);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_EQ(connection.passingFailures(), 2u);

    relay.Freeze(false);
    std::this_thread::sleep_for(Connection::kReconnectPause);
    EXPECT_NO_THROW(connection.exec("SELECT 1"));
  }
}

// A connection that serves a thread with other work: after a statement that meets a bound (a
// lock wait that runs out, or one that takes as long), every statement fails at once with a
// passing error and reaches no server until the hold is released; without a hold set, nothing
// changes.
TEST_F(DbConnectionTest, AStatementThatMeetsABoundHoldsTheConnectionUntilReleased) {
  using Clock = std::chrono::steady_clock;
  connection().exec("INSERT INTO scratch VALUES (1, 'a')");
  struct Case {
    const char* label;
    const char* sql;
    unsigned int failsWith;  // 0: it succeeds, slowly
    unsigned int holdsWith;
  };
  const Case cases[] = {
      {"a lock wait that runs out", "UPDATE scratch SET txt = 'b' WHERE id = 1", 1205, 1205},
      {"a statement as long as the lock wait", "SELECT SLEEP(1.2)", 0, 1317},
  };
  for (const Case& c : cases) {
    for (const bool hold : {true, false}) {
      SCOPED_TRACE(std::string(c.label) + (hold ? ", held" : ", no hold"));
      Connection holder(db_.settings());
      holder.connect();
      holder.exec("START TRANSACTION");
      holder.exec("SELECT * FROM scratch WHERE id = 1 FOR UPDATE");
      Connection bounded(db_.settings());
      bounded.setBounds({.lockWaitSeconds = 1, .readWriteSeconds = 3});
      bounded.connect();
      int holds = 0;
      if (hold) bounded.setBoundHold([&] { ++holds; });

      if (c.failsWith != 0) {
        EXPECT_THROW(bounded.exec(c.sql), Error);
      } else {
        EXPECT_NO_THROW(bounded.exec(c.sql));
      }
      EXPECT_EQ(bounded.boundsMet(), 1u);
      EXPECT_EQ(bounded.held(), hold);
      EXPECT_EQ(holds, hold ? 1 : 0);
      const std::uint64_t passing = bounded.passingFailures();
      const auto start = Clock::now();
      if (hold) {
        try {
          bounded.exec("SELECT 1");
          ADD_FAILURE() << "ran while held";
        } catch (const Error& error) {
          EXPECT_EQ(error.number(), c.holdsWith) << error.what();
        }
        EXPECT_EQ(bounded.passingFailures(), passing + 1);
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(200));
        bounded.releaseHold();
      }
      holder.exec("COMMIT");
      EXPECT_NO_THROW(bounded.exec("SELECT 1"));
      EXPECT_FALSE(bounded.held());
    }
  }
}

// Time-outs are fixed when a session opens: new bounds replace an open session at once, so a
// caller can lift them around long work.
TEST_F(DbConnectionTest, NewBoundsTakeEffectOnAnOpenConnection) {
  Connection connection(db_.settings());
  connection.setBounds({.lockWaitSeconds = 1, .readWriteSeconds = 1});
  connection.connect();
  connection.setBounds({});
  EXPECT_NO_THROW(connection.exec("SELECT SLEEP(2)"));
  EXPECT_EQ(QueryRows(connection, "SELECT @@innodb_lock_wait_timeout > 1"),
            std::vector<std::string>{"1"});
  connection.setBounds({.lockWaitSeconds = 1, .readWriteSeconds = 1});
  EXPECT_THROW(connection.exec("SELECT SLEEP(2)"), Error);
  EXPECT_TRUE(connection.lost());
}

TEST(DbErrors, PassingErrorsAreThoseOfTheDatabaseNotOfTheStatement) {
  // Among them a database, table or right that is not there now: unknown table, unknown
  // database, access denied to the database, the login, the table or the column.
  for (const unsigned int number : {1040u, 1114u, 1205u, 1213u, 1290u, 1836u, 2003u, 2006u, 2013u,
                                    1146u, 1049u, 1044u, 1045u, 1142u, 1143u}) {
    EXPECT_TRUE(isPassing(number)) << number;
  }
  // Syntax, unknown column, NULL into NOT NULL, duplicate key, data too long, a trigger's
  // refusal; errors of this layer.
  for (const unsigned int number : {1064u, 1054u, 1048u, 1062u, 1406u, 1644u, 0u}) {
    EXPECT_FALSE(isPassing(number)) << number;
  }
}

TEST(DbErrors, DescribedErrorsAreBoundedAndLogAsOneLine) {
  EXPECT_EQ(describe(Error("Lock wait timeout exceeded; try restarting transaction", 1205)),
            "1205 Lock wait timeout exceeded; try restarting transaction");
  EXPECT_EQ(describe(Error("not connected to the database")), "not connected to the database");
  // A value echoed by the server keeps its bytes: the log escapes them once, as it writes the
  // line, so its line is one line and reads back to them.
  const std::string echoed =
      describe(Error("Duplicate entry 'a\r\nb\x7F\\' for key 'PRIMARY'", 1062));
  EXPECT_EQ(echoed, "1062 Duplicate entry 'a\r\nb\x7F\\' for key 'PRIMARY'");
  EXPECT_EQ(text::escapeControls(echoed),
            "1062 Duplicate entry 'a\\x0D\\x0Ab\\x7F\\x5C' for key 'PRIMARY'");
  // Cut on a character: the last double-byte character would not fit whole.
  const std::string longText = std::string(kDescribedBytes - 1, 'x') + "\xC7\xD1";
  EXPECT_EQ(describe(Error(longText, 1644)), "1644 " + std::string(kDescribedBytes - 1, 'x'));
}

TEST(DbDigits, AcceptsOnlyAsciiDigits) {
  EXPECT_TRUE(isDigits("0"));
  EXPECT_TRUE(isDigits("000123"));
  for (const char* value : {"", " 1", "1 ", "-1", "+1", "1.0", "1e3", "12a", "\xA3\xB1"}) {
    EXPECT_FALSE(isDigits(value)) << value;
  }
}

}  // namespace
}  // namespace kovo::db
