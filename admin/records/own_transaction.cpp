#include "admin/records/own_transaction.h"

namespace kovo::admin {

db::Connection& OwnTransaction::begin(const db::Settings& settings) {
  if (open_) return connection_;
  if (!connection_.connected()) {
    // A session the server ends takes the transaction with it; a silent replacement would
    // write the rest outside it and "commit" nothing.
    connection_.setReconnect(false);
    connection_.setSettings(settings);
    connection_.connect();
    connection_.exec("SET SESSION TRANSACTION ISOLATION LEVEL READ COMMITTED");
  }
  connection_.exec("START TRANSACTION");
  open_ = true;
  return connection_;
}

void OwnTransaction::commit() { end("COMMIT"); }

void OwnTransaction::rollback() { end("ROLLBACK"); }

void OwnTransaction::end(const char* statement) {
  if (!open_) return;
  open_ = false;
  try {
    connection_.exec(statement);
  } catch (...) {
    connection_.disconnect();
    throw;
  }
  connection_.disconnect();
}

void OwnTransaction::discard() {
  open_ = false;
  connection_.disconnect();
}

}  // namespace kovo::admin
