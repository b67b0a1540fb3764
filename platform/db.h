#pragma once
// Connections and results over the MariaDB client library. Statements and values are cp949
// bytes in std::string; the connection talks latin1 to the server, so every byte is stored and
// read back unchanged and nothing is converted on the way.
//
// Threads: one Connection belongs to one thread at a time. A thread other than the main one
// that creates or uses connections holds a ThreadScope for as long as it does.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct st_mysql;
struct st_mysql_res;

namespace kovo::db {

// Where and as whom to connect. The port is text, as config.ini holds it; empty means the
// client library's default (3306).
struct Settings {
  std::string host;
  std::string port;
  std::string database;
  std::string user;
  std::string password;

  bool operator==(const Settings&) const = default;
};

// How long a statement of a session may take, so that a locked, slow or frozen database cannot
// hold the caller for ever; 0 leaves a bound to the client library and the server (no read or
// write time-out, the server's lock waits of up to a day).
struct Bounds {
  // The session's innodb_lock_wait_timeout and lock_wait_timeout: a statement waiting this long
  // for a row or table another session holds fails with 1205.
  int lockWaitSeconds = 0;
  // The connection's read and write time-outs: a server that sends nothing this long (frozen, or
  // its host gone) counts as lost (2013).
  int readWriteSeconds = 0;

  bool operator==(const Bounds&) const = default;
};

// The one exception of this layer. message() is the server's (or the client library's) text,
// number() its error number (for example 1146 for a missing table); errors found by this layer
// itself (no connection, unknown column, ...) have number 0.
class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message, unsigned int number = 0);
  unsigned int number() const { return number_; }

 private:
  unsigned int number_;
};

// True for the error numbers that mean the session is gone (a kill, a restart, the server's idle
// timeout, a read or write time-out) rather than that the statement was wrong.
bool isConnectionLoss(unsigned int number);

// True for the error numbers that say the database cannot run statements now, not that the
// statement is wrong: a lost or unreachable server (isConnectionLoss among them), a lock wait
// that ran out or a deadlock, a full table or disk, a read-only server, no connection or memory
// left, a statement interrupted, a database, table or right of the user that is not there now
// (a table dropped and being recreated, renamed away, crashed; a grant taken back). The same
// statement may succeed when tried again later. Any other error comes from the statement itself
// (its syntax, an unknown column, a trigger's refusal, a duplicate key, data too long, ...) and
// would fail again.
bool isPassing(unsigned int number);

// The error for a log line: its number, a blank and its text ("1205 Lock wait timeout
// exceeded; try restarting transaction"), the text alone for number 0. The text may echo a
// statement's values, so it is cut to kDescribedBytes (whole cp949 characters); its bytes are
// kept as they are, for the log escapes every line it writes (text::escapeControls).
inline constexpr std::size_t kDescribedBytes = 300;
std::string describe(const Error& error);
// The same for an Error; the text alone, cut the same way, for any other exception.
std::string describe(const std::exception& error);

// True when value is one or more ASCII digits and nothing else. A value written into a
// statement without quotes must pass this first.
bool isDigits(std::string_view value);

// `name` between backticks, a backtick inside doubled, so any name stays one identifier.
std::string quoteIdentifier(std::string_view name);

// Sets up the client library's state of the calling thread and releases it at the end of the
// scope. The main thread needs none.
class ThreadScope {
 public:
  ThreadScope();
  ~ThreadScope();
  ThreadScope(const ThreadScope&) = delete;
  ThreadScope& operator=(const ThreadScope&) = delete;
};

// One column of a result, as the server describes it.
struct Field {
  std::string name;           // as the statement spells it (alias or column name)
  int type = 0;               // a MYSQL_TYPE_* code of <mysql.h>
  unsigned long length = 0;   // declared width in bytes
  unsigned int decimals = 0;  // digits after the point of a decimal column
  unsigned int flags = 0;     // *_FLAG bits of <mysql.h> (NOT_NULL_FLAG, UNSIGNED_FLAG, ...)
};

// The rows of one SELECT. A result starts before its first row: next() moves to the following
// row and returns false once no row is left, so `while (result.next()) { ... }` reads them all.
// Values are the column's bytes, NULL reads as "". Column names are matched without regard to
// ASCII letter case; where two columns share a name the first one wins. An unknown column or a
// read without a current row throws Error.
//
// A stored result (Connection::query) holds every row in memory: rowCount() is exact at once,
// rewind() goes back before the first row, and it may outlive its connection. A streamed result
// (Connection::stream) fetches rows one by one from the server: rowCount() counts the rows read
// so far, rewind() is not possible, and the connection must run no other statement and must not
// disconnect or be destroyed until the result is destroyed (which reads and drops any rows left).
// A default-constructed result has no columns and no rows.
class Result {
 public:
  Result();
  ~Result();
  Result(Result&& other) noexcept;
  Result& operator=(Result&& other) noexcept;
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;

  bool streaming() const { return connection_ != nullptr; }
  std::uint64_t rowCount() const;
  bool empty() const { return rowCount() == 0; }

  std::size_t fieldCount() const { return fields_.size(); }
  const std::vector<Field>& fields() const { return fields_; }
  const Field& field(std::size_t index) const;
  // Index of the column named name, or -1.
  int fieldIndex(std::string_view name) const;

  bool next();
  void rewind();
  bool hasRow() const { return row_ != nullptr; }

  std::string value(std::size_t index) const;
  std::string value(std::string_view name) const;
  bool isNull(std::size_t index) const;
  bool isNull(std::string_view name) const;

 private:
  friend class Connection;
  Result(st_mysql_res* result, st_mysql* streamingConnection);
  std::size_t indexOf(std::string_view name) const;
  void checkRow(std::size_t index) const;
  void release();

  st_mysql_res* result_ = nullptr;
  st_mysql* connection_ = nullptr;  // set only while streaming; not owned
  std::vector<Field> fields_;
  std::vector<std::string> lowerNames_;
  char** row_ = nullptr;
  unsigned long* lengths_ = nullptr;
  std::uint64_t rowsRead_ = 0;
  bool finished_ = false;
};

// A connection to one database. Settings are only stored until connect(), which opens the
// connection over TCP ("localhost" in any letter case means 127.0.0.1 on the given port),
// with character set latin1, a 5-second connect timeout and the connection's Bounds (set on
// every session it opens, reconnections included). connect() on an open connection
// does nothing; disconnect() on a closed one does nothing. Statements on a connection that was
// never opened, or was disconnected, throw Error. Every call that talks to the server throws
// Error on failure.
//
// A connection that finds its server gone (a restart, the server's idle timeout, a killed
// session) closes itself and counts as lost. The statement that found it out fails: its outcome
// is unknown, and this layer never runs a statement twice. The next statement first connects
// again with the same settings (failing, and staying lost, while the server cannot be reached).
// A statement that follows a quiet spell (kIdleCheck), or finds the server's close already
// waiting on the socket, checks the connection first, so one the server dropped while idle is
// replaced without failing anything. Losses and reconnections are
// reported to the event log, when one is set.
//
// A connection that holds a transaction over several statements turns that replacement off
// (setReconnect(false)): a new session would run the rest outside the transaction, and its
// COMMIT would report success for writes the server has already rolled back. Such a connection
// stays lost; every statement throws an error of the loss until connect() is called.
//
// A server that does not answer within the bounds' read/write time-out is taken for frozen: its
// session counts as lost and is not replaced in the same call. After that, or after a failed
// reconnection, none is tried for kReconnectPause: statements meanwhile fail at once with the
// last error, so a frozen or unreachable server costs a caller one bound, not one per statement.
//
// Every statement that fails is counted, with its error kept (lastError); so are those whose
// error is passing (isPassing), which a caller may try again later. A statement that cannot
// reach the server (lost, and not connected again) fails with the error of that attempt.
//
// A statement meets a bound when it fails at the lock wait (1205) or the read/write time-out, or
// runs as long as the lock wait without failing. A connection that serves a thread with other
// work to do (setBoundHold) is then held: until releaseHold(), every statement fails at once with
// a passing error (that statement's, or 1317 after a slow one) and reaches no server, so the
// thread gets to its other work before another statement can wait a bound again.
class Connection {
 public:
  Connection();
  explicit Connection(Settings settings);
  ~Connection();
  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  const Settings& settings() const { return settings_; }
  void setSettings(Settings settings) { settings_ = std::move(settings); }

  void connect();
  // Open now (a lost connection is not).
  bool connected() const { return handle_ != nullptr; }
  // Lost, and not yet connected again.
  bool lost() const { return lost_; }
  // Losses found so far. Compared before and after some statements, it tells whether a loss cut
  // them, even when a later statement has already connected again.
  std::uint64_t losses() const { return losses_; }
  // Checks an open connection with a round trip and connects a lost or dead one again (unless
  // reconnection is off). Whether it is open afterwards; false for a connection that was never
  // opened. Never throws.
  bool alive();
  void disconnect();
  // Closes this connection and takes over `other`'s settings and session, open or not; `other`
  // is left closed. The event log, the reconnection switch, the bounds and the counts stay this
  // connection's own: `other` must have opened its session with the same bounds.
  void adopt(Connection&& other);
  // Whether a lost session is replaced behind the caller's back (the default) or stays lost.
  void setReconnect(bool reconnect) { reconnect_ = reconnect; }
  // Where losses and reconnections are reported (one line each, no password).
  void setEventLog(std::function<void(const std::string&)> log) { eventLog_ = std::move(log); }
  // The server's id of the session opened last (0 before the first). Safe to read from any
  // thread, so that another thread can end a statement that runs on this one (KILL).
  std::uint64_t sessionId() const { return sessionId_.value.load(); }

  const Bounds& bounds() const { return bounds_; }
  // The bounds of the sessions opened from now on. An open session whose bounds differ is
  // replaced at once, since a time-out is fixed when a session opens: a caller may lift them
  // around long work (and set them again after). Throws Error when the new session cannot be
  // opened; the connection then counts as lost and connects again at its next statement.
  void setBounds(const Bounds& bounds);

  // Statements that failed so far, and of them those whose error is passing. Compared before and
  // after some statements, they tell whether one of those failed and whether it may do later.
  std::uint64_t failures() const { return failures_; }
  std::uint64_t passingFailures() const { return passingFailures_; }
  // The error of the last statement that failed (number 0 and no text before the first).
  const Error& lastError() const { return lastError_; }

  static constexpr std::chrono::milliseconds kIdleCheck{500};
  static constexpr std::chrono::milliseconds kReconnectPause{1000};

  // Holds the connection after every statement that meets a bound, and calls `held` once at the
  // start of each hold (to arrange its release); an empty function turns holding off (and ends a
  // hold under way).
  void setBoundHold(std::function<void()> held);
  void releaseHold() { held_ = false; }
  bool held() const { return held_; }
  // Statements that met a bound so far.
  std::uint64_t boundsMet() const { return boundsMet_; }

  // Runs one statement and returns the number of rows it changed (for an UPDATE, the rows whose
  // values really changed). A result set the statement returns is read and dropped.
  std::uint64_t exec(std::string_view sql);
  // Runs one statement and returns all of its rows. A statement without a result set (an
  // INSERT, say) still runs and gives an empty result.
  Result query(std::string_view sql);
  // Runs one SELECT and returns its rows one at a time; for tables too large to hold.
  Result stream(std::string_view sql);

  // The value with quotes, backslashes, NUL, CR, LF and Ctrl-Z escaped for a quoted literal.
  std::string escape(std::string_view value) const;
  // "'" + escape(value) + "'".
  std::string quote(std::string_view value) const;

 private:
  struct Closer {
    void operator()(st_mysql* handle) const;
  };
  st_mysql* requireOpen() const;
  // The open handle, connected again when lost and checked after a quiet spell.
  st_mysql* usable();
  void send(std::string_view sql);
  // Throws the handle's last error, marking the connection lost when the error says so.
  [[noreturn]] void fail(st_mysql* handle);
  // Counts a failed statement and keeps its error.
  void noteFailure(const Error& error);
  // The session settings of bounds_ on a newly opened handle.
  void applySessionBounds(st_mysql* handle) const;
  void markLost(const Error& error);
  void reconnect();
  // reconnect(), and no other try for kReconnectPause when it fails.
  void reconnectOrHoldOff();
  void holdOff();
  // Whether a wait that began at `start` ran for the whole read/write time-out.
  bool timedOut(std::chrono::steady_clock::time_point start) const;
  // After a statement that succeeded: whether it ran as long as the lock wait.
  void noteDuration();
  // The statement met a bound: counts it and starts a hold that fails later ones with `error`.
  void metBound(const Error& error);
  void report(const std::string& line) const;

  Settings settings_;
  std::unique_ptr<st_mysql, Closer> handle_;
  bool lost_ = false;
  std::uint64_t losses_ = 0;
  bool reconnect_ = true;
  Bounds bounds_;
  std::uint64_t failures_ = 0;
  std::uint64_t passingFailures_ = 0;
  Error lastError_{""};
  std::chrono::steady_clock::time_point lastUse_{};
  std::chrono::steady_clock::time_point statementStart_{};
  std::chrono::steady_clock::time_point reconnectAfter_{};
  std::function<void(const std::string&)> eventLog_;
  std::function<void()> boundHold_;
  bool held_ = false;
  Error holdError_{""};
  std::uint64_t boundsMet_ = 0;
  struct SessionId {
    SessionId() = default;
    SessionId(SessionId&& other) noexcept : value(other.value.load()) {}
    SessionId& operator=(SessionId&& other) noexcept {
      value.store(other.value.load());
      return *this;
    }
    std::atomic<std::uint64_t> value{0};
  } sessionId_;
};

}  // namespace kovo::db
