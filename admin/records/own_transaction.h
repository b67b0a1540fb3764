#pragma once
// Writes of an operator window that wait for its Save or Cancel, or that must all be kept or none.

#include "platform/db.h"

namespace kovo::admin {

// A connection of the window's own, opened with the settings of one of the program's
// connections, holding one transaction that begin() opens and commit() or rollback() ends.
// Its writes stay invisible to the server and the client programs until commit(), and
// rollback() undoes them. It reads committed rows only and locks only the rows it writes, so
// the server's statements on other rows do not wait for it. The connection closes at the end
// of each transaction, and when the object goes (which rolls back what is still open). It is
// never replaced behind the caller's back: once the server has ended the session, every
// statement and commit() fail (db::Error of a connection loss), so a lost transaction is never
// reported kept.
class OwnTransaction {
 public:
  OwnTransaction() = default;
  OwnTransaction(const OwnTransaction&) = delete;
  OwnTransaction& operator=(const OwnTransaction&) = delete;

  // Connects with `settings` when not connected and starts the transaction unless one is
  // open; returns the connection. db::Error when either fails.
  db::Connection& begin(const db::Settings& settings);
  // True from begin() until the transaction ends.
  bool open() const { return open_; }
  db::Connection& connection() { return connection_; }

  // End the open transaction (nothing to do when none is open). On failure db::Error leaves,
  // and the connection is closed all the same, so what was not committed is rolled back.
  void commit();
  void rollback();
  // Forgets a transaction that an error has already ended (closing the connection).
  void discard();

 private:
  void end(const char* statement);

  db::Connection connection_;
  bool open_ = false;
};

}  // namespace kovo::admin
