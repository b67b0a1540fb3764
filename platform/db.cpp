#include "platform/db.h"

#include <mysql.h>
#include <poll.h>

#include <algorithm>
#include <mutex>
#include <utility>

#include "platform/text.h"

namespace kovo::db {

namespace {

// mysql_library_init is not thread-safe; mysql_init would call it lazily from any thread.
bool startLibrary() {
  static std::once_flag once;
  static bool started = false;
  std::call_once(once, [] { started = mysql_library_init(0, nullptr, nullptr) == 0; });
  return started;
}

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = lowerAscii(c);
  return lower;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  }
  return true;
}

Error errorOf(MYSQL* handle) { return Error(mysql_error(handle), mysql_errno(handle)); }

constexpr unsigned int kLockWaitTimeout = 1205;
constexpr unsigned int kInterrupted = 1317;

// Between statements the server has nothing to say; bytes or a close waiting on the socket
// mean it ended the session (a kill, its idle timeout, a restart). One poll, no round trip.
bool PeerHasSpoken(MYSQL* mysql) {
  const my_socket socket = mysql_get_socket(mysql);
  if (socket == MARIADB_INVALID_SOCKET) return false;
  pollfd waiting{static_cast<int>(socket), POLLIN | POLLRDHUP, 0};
  return ::poll(&waiting, 1, 0) > 0 && waiting.revents != 0;
}

// At most kDescribedBytes of whole characters; the log escapes what it writes.
std::string Described(std::string_view text) {
  return std::string(text::cp949Head(text, kDescribedBytes));
}

}  // namespace

Error::Error(const std::string& message, unsigned int number)
    : std::runtime_error(message), number_(number) {}

bool isConnectionLoss(unsigned int number) {
  switch (number) {
    case 1053:  // server shutdown in progress
    case 1927:  // connection killed
    case 2006:  // server has gone away
    case 2013:  // lost connection during query
    case 2055:  // lost connection, system error
    case 4031:  // disconnected by the server for inactivity
      return true;
    default:
      return false;
  }
}

bool isPassing(unsigned int number) {
  if (isConnectionLoss(number)) return true;
  switch (number) {
    case 1021:  // disk full
    case 1037:  // out of memory
    case 1038:  // out of sort memory
    case 1040:  // too many connections
    case 1041:  // out of resources
    case 1114:  // the table is full
    case 1158:  // network read error
    case 1159:  // network read interrupted
    case 1160:  // network write error
    case 1161:  // network write interrupted
    case 1203:  // too many connections of the user
    case 1205:  // lock wait timeout
    case 1213:  // deadlock
    case 1290:  // the server runs with an option that forbids the statement (read-only)
    case 1317:  // query interrupted
    case 1836:  // read-only mode
    case 1969:  // max_statement_time exceeded
    case 2001:  // no socket
    case 2002:  // no connection through the socket
    case 2003:  // server not reached
    case 2008:  // client out of memory
    // The database, a table or the right to use them is not there now: the table maintenance
    // drops and recreates broken tables, an operator renames or restores one, grants change.
    // Nothing in the statement would change when it is tried again once they are back.
    case 1017:  // a table's file cannot be found
    case 1044:  // database access denied to the user
    case 1045:  // access denied to the user (its login)
    case 1049:  // unknown database
    case 1129:  // the host is blocked after too many connection errors
    case 1130:  // the host may not connect
    case 1142:  // statement denied to the user on the table
    case 1143:  // statement denied to the user on the column
    case 1146:  // the table does not exist
    case 1194:  // the table is marked as crashed
    case 1195:  // the table is crashed and its last repair failed
    case 1227:  // a privilege the statement needs is missing
    case 1356:  // a view's table or column is not there, or not open to its definer
    case 1698:  // access denied to the user (its authentication)
    case 1812:  // the table's tablespace is missing
    case 1814:  // the table's tablespace is discarded
    case 1932:  // the table does not exist in its storage engine
      return true;
    default:
      return false;
  }
}

std::string describe(const Error& error) {
  const std::string text = Described(error.what());
  return error.number() == 0 ? text : std::to_string(error.number()) + " " + text;
}

std::string describe(const std::exception& error) {
  if (const auto* database = dynamic_cast<const Error*>(&error)) return describe(*database);
  return Described(error.what());
}

bool isDigits(std::string_view value) {
  if (value.empty()) return false;
  for (char c : value) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::string quoteIdentifier(std::string_view name) {
  std::string quoted = "`";
  for (char c : name) {
    if (c == '`') quoted += '`';
    quoted += c;
  }
  quoted += '`';
  return quoted;
}

ThreadScope::ThreadScope() {
  startLibrary();
  mysql_thread_init();
}

ThreadScope::~ThreadScope() { mysql_thread_end(); }

// ---- Result

Result::Result() = default;

Result::Result(MYSQL_RES* result, MYSQL* streamingConnection)
    : result_(result), connection_(streamingConnection) {
  const unsigned int count = mysql_num_fields(result_);
  const MYSQL_FIELD* described = mysql_fetch_fields(result_);
  fields_.reserve(count);
  lowerNames_.reserve(count);
  for (unsigned int i = 0; i < count; ++i) {
    const MYSQL_FIELD& f = described[i];
    Field field;
    field.name.assign(f.name, f.name_length);
    field.type = static_cast<int>(f.type);
    field.length = f.length;
    field.decimals = f.decimals;
    field.flags = f.flags;
    lowerNames_.push_back(lowerAscii(field.name));
    fields_.push_back(std::move(field));
  }
}

Result::~Result() { release(); }

Result::Result(Result&& other) noexcept
    : result_(std::exchange(other.result_, nullptr)),
      connection_(std::exchange(other.connection_, nullptr)),
      fields_(std::move(other.fields_)),
      lowerNames_(std::move(other.lowerNames_)),
      row_(std::exchange(other.row_, nullptr)),
      lengths_(std::exchange(other.lengths_, nullptr)),
      rowsRead_(std::exchange(other.rowsRead_, 0)),
      finished_(std::exchange(other.finished_, false)) {
  other.fields_.clear();
  other.lowerNames_.clear();
}

Result& Result::operator=(Result&& other) noexcept {
  if (this != &other) {
    release();
    result_ = std::exchange(other.result_, nullptr);
    connection_ = std::exchange(other.connection_, nullptr);
    fields_ = std::move(other.fields_);
    lowerNames_ = std::move(other.lowerNames_);
    row_ = std::exchange(other.row_, nullptr);
    lengths_ = std::exchange(other.lengths_, nullptr);
    rowsRead_ = std::exchange(other.rowsRead_, 0);
    finished_ = std::exchange(other.finished_, false);
    other.fields_.clear();
    other.lowerNames_.clear();
  }
  return *this;
}

void Result::release() {
  // For a streamed result this also reads and drops the rows not yet read, so the connection
  // can run its next statement.
  if (result_ != nullptr) mysql_free_result(result_);
  result_ = nullptr;
  connection_ = nullptr;
  row_ = nullptr;
  lengths_ = nullptr;
}

std::uint64_t Result::rowCount() const {
  if (result_ == nullptr) return 0;
  if (streaming()) return rowsRead_;
  return mysql_num_rows(result_);
}

const Field& Result::field(std::size_t index) const {
  if (index >= fields_.size()) throw Error("column index out of range: " + std::to_string(index));
  return fields_[index];
}

int Result::fieldIndex(std::string_view name) const {
  // Builders look columns up by name for every row: compared in place, nothing allocated.
  for (std::size_t i = 0; i < lowerNames_.size(); ++i) {
    const std::string& lower = lowerNames_[i];
    if (lower.size() == name.size() &&
        std::equal(lower.begin(), lower.end(), name.begin(),
                   [](char stored, char asked) { return stored == lowerAscii(asked); })) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

std::size_t Result::indexOf(std::string_view name) const {
  const int index = fieldIndex(name);
  if (index < 0) throw Error("unknown column: " + std::string(name));
  return static_cast<std::size_t>(index);
}

bool Result::next() {
  row_ = nullptr;
  lengths_ = nullptr;
  if (result_ == nullptr || finished_) return false;
  MYSQL_ROW row = mysql_fetch_row(result_);
  if (row == nullptr) {
    finished_ = true;
    // A streamed result ends early when the server or the link fails mid-way.
    if (streaming() && mysql_errno(connection_) != 0) throw errorOf(connection_);
    return false;
  }
  row_ = row;
  lengths_ = mysql_fetch_lengths(result_);
  ++rowsRead_;
  return true;
}

void Result::rewind() {
  if (streaming()) throw Error("a streamed result cannot go back");
  row_ = nullptr;
  lengths_ = nullptr;
  finished_ = false;
  rowsRead_ = 0;
  if (result_ != nullptr) mysql_data_seek(result_, 0);
}

void Result::checkRow(std::size_t index) const {
  if (row_ == nullptr) throw Error("no current row");
  if (index >= fields_.size()) throw Error("column index out of range: " + std::to_string(index));
}

std::string Result::value(std::size_t index) const {
  checkRow(index);
  if (row_[index] == nullptr) return std::string();
  return std::string(row_[index], lengths_[index]);
}

std::string Result::value(std::string_view name) const { return value(indexOf(name)); }

bool Result::isNull(std::size_t index) const {
  checkRow(index);
  return row_[index] == nullptr;
}

bool Result::isNull(std::string_view name) const { return isNull(indexOf(name)); }

// ---- Connection

void Connection::Closer::operator()(MYSQL* handle) const { mysql_close(handle); }

Connection::Connection() { startLibrary(); }

Connection::Connection(Settings settings) : settings_(std::move(settings)) { startLibrary(); }

Connection::~Connection() = default;
Connection::Connection(Connection&& other) noexcept = default;
Connection& Connection::operator=(Connection&& other) noexcept = default;

void Connection::connect() {
  if (handle_ != nullptr) return;
  if (!startLibrary()) throw Error("the database client library could not start");

  unsigned int port = 0;
  if (!settings_.port.empty()) {
    if (!isDigits(settings_.port) || settings_.port.size() > 5 ||
        std::stoul(settings_.port) > 65535)
      throw Error("invalid port: " + settings_.port);
    port = static_cast<unsigned int>(std::stoul(settings_.port));
  }

  std::unique_ptr<MYSQL, Closer> handle(mysql_init(nullptr));
  if (handle == nullptr) throw Error("out of memory for a database connection");
  MYSQL* mysql = handle.get();

  // Always TCP: the client library would take "localhost" for its own socket, which is not the
  // server the settings name.
  unsigned int protocol = MYSQL_PROTOCOL_TCP;
  unsigned int timeoutSeconds = 5;
  my_bool reconnect = 0;
  mysql_options(mysql, MYSQL_OPT_PROTOCOL, &protocol);
  mysql_options(mysql, MYSQL_OPT_CONNECT_TIMEOUT, &timeoutSeconds);
  mysql_options(mysql, MYSQL_OPT_RECONNECT, &reconnect);
  if (bounds_.readWriteSeconds > 0) {
    const unsigned int readWrite = static_cast<unsigned int>(bounds_.readWriteSeconds);
    mysql_options(mysql, MYSQL_OPT_READ_TIMEOUT, &readWrite);
    mysql_options(mysql, MYSQL_OPT_WRITE_TIMEOUT, &readWrite);
  }
  // latin1 passes every byte through, so cp949 text is stored exactly as written.
  mysql_options(mysql, MYSQL_SET_CHARSET_NAME, "latin1");

  const std::string host =
      equalsIgnoreCase(settings_.host, "localhost") ? std::string("127.0.0.1") : settings_.host;
  const char* database = settings_.database.empty() ? nullptr : settings_.database.c_str();
  if (mysql_real_connect(mysql, host.empty() ? nullptr : host.c_str(), settings_.user.c_str(),
                         settings_.password.c_str(), database, port, nullptr, 0) == nullptr) {
    throw errorOf(mysql);
  }
  applySessionBounds(mysql);
  sessionId_.value.store(mysql_thread_id(mysql));
  handle_ = std::move(handle);
  lost_ = false;
  lastUse_ = std::chrono::steady_clock::now();
}

void Connection::applySessionBounds(MYSQL* mysql) const {
  if (bounds_.lockWaitSeconds <= 0) return;
  const std::string seconds = std::to_string(bounds_.lockWaitSeconds);
  const std::string sql =
      "SET SESSION innodb_lock_wait_timeout = " + seconds + ", lock_wait_timeout = " + seconds;
  if (mysql_real_query(mysql, sql.data(), static_cast<unsigned long>(sql.size())) != 0) {
    throw errorOf(mysql);
  }
}

void Connection::setBounds(const Bounds& bounds) {
  if (bounds == bounds_) return;
  bounds_ = bounds;
  if (handle_ == nullptr) return;
  handle_.reset();
  try {
    connect();
  } catch (const Error&) {
    // The next statement tries again (or, without reconnection, reports the loss).
    lost_ = true;
    throw;
  }
}

void Connection::disconnect() {
  handle_.reset();
  lost_ = false;
}

void Connection::adopt(Connection&& other) {
  settings_ = std::move(other.settings_);
  handle_ = std::move(other.handle_);
  sessionId_.value.store(other.sessionId_.value.load());
  lost_ = std::exchange(other.lost_, false);
  lastUse_ = other.lastUse_;
}

void Connection::report(const std::string& line) const {
  if (eventLog_) eventLog_(line);
}

void Connection::markLost(const Error& error) {
  handle_.reset();
  lost_ = true;
  ++losses_;
  report("Database connection lost : " + settings_.user + "@" + settings_.host + ":" +
         settings_.port + "/" + settings_.database + " : " + describe(error));
}

void Connection::reconnect() {
  handle_.reset();
  connect();
  report("Database reconnected : " + settings_.user + "@" + settings_.host + ":" + settings_.port +
         "/" + settings_.database);
}

void Connection::fail(MYSQL* handle) {
  const Error error = errorOf(handle);
  const bool timedOutNow = timedOut(statementStart_);
  if (isConnectionLoss(error.number())) {
    markLost(error);
    if (timedOutNow) holdOff();
  }
  noteFailure(error);
  if (error.number() == kLockWaitTimeout || timedOutNow) metBound(error);
  throw error;
}

void Connection::setBoundHold(std::function<void()> held) {
  boundHold_ = std::move(held);
  if (!boundHold_) held_ = false;
}

void Connection::metBound(const Error& error) {
  ++boundsMet_;
  if (!boundHold_ || held_) return;
  held_ = true;
  holdError_ = error;
  boundHold_();
}

void Connection::noteDuration() {
  if (bounds_.lockWaitSeconds <= 0) return;
  const auto took = std::chrono::steady_clock::now() - statementStart_;
  if (took < std::chrono::seconds(bounds_.lockWaitSeconds)) return;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
  metBound(Error("statement not run, the one before it took " + std::to_string(ms) +
                     " ms : the caller's other work goes first",
                 kInterrupted));
}

void Connection::noteFailure(const Error& error) {
  ++failures_;
  if (isPassing(error.number())) ++passingFailures_;
  lastError_ = error;
}

MYSQL* Connection::usable() {
  if (lost_) {
    if (!reconnect_) throw Error("the database session was lost", 2013);  // as CR_SERVER_LOST
    // A server that has just failed to answer or to take a session is not asked again at once.
    if (std::chrono::steady_clock::now() < reconnectAfter_) throw lastError_;
    reconnectOrHoldOff();
  }
  MYSQL* mysql = requireOpen();
  const auto start = std::chrono::steady_clock::now();
  const bool check = start - lastUse_ >= kIdleCheck || PeerHasSpoken(mysql);
  if (check && mysql_ping(mysql) != 0) {
    const Error error = errorOf(mysql);
    markLost(error);
    if (!reconnect_) throw error;
    // Silent for the whole bound: frozen rather than gone, and a new session would wait too.
    if (timedOut(start)) {
      holdOff();
      metBound(error);
      throw error;
    }
    reconnectOrHoldOff();
    mysql = handle_.get();
  }
  return mysql;
}

void Connection::reconnectOrHoldOff() {
  try {
    reconnect();
  } catch (const Error&) {
    holdOff();
    throw;
  }
}

void Connection::holdOff() { reconnectAfter_ = std::chrono::steady_clock::now() + kReconnectPause; }

bool Connection::timedOut(std::chrono::steady_clock::time_point start) const {
  // The client library's own timer ends the wait; a little early by our clock is still it.
  return bounds_.readWriteSeconds > 0 &&
         std::chrono::steady_clock::now() - start >=
             std::chrono::seconds(bounds_.readWriteSeconds) - std::chrono::milliseconds(100);
}

bool Connection::alive() {
  if (handle_ == nullptr && !lost_) return false;
  if (handle_ != nullptr) {
    if (mysql_ping(handle_.get()) == 0) {
      lastUse_ = std::chrono::steady_clock::now();
      return true;
    }
    markLost(errorOf(handle_.get()));
  }
  if (!reconnect_) return false;
  try {
    reconnect();
    return true;
  } catch (const Error&) {
    return false;
  }
}

MYSQL* Connection::requireOpen() const {
  if (handle_ == nullptr) throw Error("not connected to the database");
  return handle_.get();
}

void Connection::send(std::string_view sql) {
  if (held_) {
    noteFailure(holdError_);
    throw holdError_;
  }
  MYSQL* mysql = nullptr;
  try {
    mysql = usable();
  } catch (const Error& error) {
    noteFailure(error);
    throw;
  }
  statementStart_ = std::chrono::steady_clock::now();
  if (mysql_real_query(mysql, sql.data(), static_cast<unsigned long>(sql.size())) != 0) fail(mysql);
  lastUse_ = std::chrono::steady_clock::now();
}

std::uint64_t Connection::exec(std::string_view sql) {
  send(sql);
  MYSQL* mysql = handle_.get();
  if (mysql_field_count(mysql) == 0) {
    noteDuration();
    return mysql_affected_rows(mysql);
  }
  MYSQL_RES* rows = mysql_store_result(mysql);
  if (rows == nullptr) fail(mysql);
  const std::uint64_t count = mysql_num_rows(rows);
  mysql_free_result(rows);
  noteDuration();
  return count;
}

Result Connection::query(std::string_view sql) {
  send(sql);
  MYSQL* mysql = handle_.get();
  if (mysql_field_count(mysql) == 0) {
    noteDuration();
    return Result();
  }
  MYSQL_RES* rows = mysql_store_result(mysql);
  if (rows == nullptr) fail(mysql);
  noteDuration();
  return Result(rows, nullptr);
}

Result Connection::stream(std::string_view sql) {
  send(sql);
  MYSQL* mysql = handle_.get();
  if (mysql_field_count(mysql) == 0) return Result();
  MYSQL_RES* rows = mysql_use_result(mysql);
  if (rows == nullptr) fail(mysql);
  return Result(rows, mysql);
}

std::string Connection::escape(std::string_view value) const {
  std::string escaped(value.size() * 2 + 1, '\0');
  unsigned long length;
  if (handle_ != nullptr) {
    // Follows the server's NO_BACKSLASH_ESCAPES mode.
    length = mysql_real_escape_string(handle_.get(), escaped.data(), value.data(),
                                      static_cast<unsigned long>(value.size()));
  } else {
    // Without a connection latin1 rules apply, which are the connection's anyway.
    length =
        mysql_escape_string(escaped.data(), value.data(), static_cast<unsigned long>(value.size()));
  }
  if (length == static_cast<unsigned long>(-1)) throw Error("value cannot be escaped");
  escaped.resize(length);
  return escaped;
}

std::string Connection::quote(std::string_view value) const { return "'" + escape(value) + "'"; }

}  // namespace kovo::db
