#pragma once
// Connections and results over the MariaDB client library. Statements and values are cp949
// bytes in std::string; the connection talks latin1 to the server, so every byte is stored and
// read back unchanged and nothing is converted on the way.
//
// Threads: one Connection belongs to one thread at a time. A thread other than the main one
// that creates or uses connections holds a ThreadScope for as long as it does.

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
// timeout) rather than that the statement was wrong.
bool isConnectionLoss(unsigned int number);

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
// with character set latin1 and a 5-second connect timeout. connect() on an open connection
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
  // is left closed. The event log, the reconnection switch and the loss count stay this
  // connection's own.
  void adopt(Connection&& other);
  // Whether a lost session is replaced behind the caller's back (the default) or stays lost.
  void setReconnect(bool reconnect) { reconnect_ = reconnect; }
  // Where losses and reconnections are reported (one line each, no password).
  void setEventLog(std::function<void(const std::string&)> log) { eventLog_ = std::move(log); }

  static constexpr std::chrono::milliseconds kIdleCheck{500};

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
  void markLost(const Error& error);
  void reconnect();
  void report(const std::string& line) const;

  Settings settings_;
  std::unique_ptr<st_mysql, Closer> handle_;
  bool lost_ = false;
  std::uint64_t losses_ = 0;
  bool reconnect_ = true;
  std::chrono::steady_clock::time_point lastUse_{};
  std::function<void(const std::string&)> eventLog_;
};

}  // namespace kovo::db
