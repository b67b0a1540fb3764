#pragma once
// The server's two database connections and its shared statement routines.

#include <QTimer>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "platform/db.h"

namespace kovo::database {

// Owns the live connection Mydb1 (stored settings: localhost, 3306, kovoms, root, no password)
// and the backup connection MybackupDB (the same with database "backup"). Neither is opened
// here: start-up and the backup window open them through ConnectDB.
//
// ExecUpdateSql runs one action statement on Mydb1. OpenSelectSql runs one SELECT on Mydb1 and
// keeps its rows as MySelectQry() until the next OpenSelectSql: the previous result is dropped
// before the statement runs, so after a failed statement MySelectQry() is empty. The "2"
// routines are the same operations under the names some callers use. Errors reach the caller
// as db::Error. Main thread only.
class ServerDatabase {
 public:
  ServerDatabase();

  db::Connection& Mydb1() { return mydb1_; }
  db::Connection& MybackupDB() { return mybackupDb_; }

  void ExecUpdateSql(const std::string& Sql);
  // ExecUpdateSql, then `commitAfter` ("commit" in the letter case the caller sends) when given.
  // False on a database error, with what was left not run; nothing is thrown.
  bool TryExecUpdateSql(const std::string& Sql, std::string_view commitAfter = {});
  // "commit" after a failed statement, as the routines that meet a database error send it; its
  // own failure (a lost connection) is ignored, since the caller logs what failed.
  void CommitAfterError();
  db::Result& OpenSelectSql(const std::string& Sql);
  void ExecUpdateSql2(const std::string& Sql) { ExecUpdateSql(Sql); }
  db::Result& OpenSelectSql2(const std::string& Sql) { return OpenSelectSql(Sql); }

  db::Result& MySelectQry() { return selectQuery_; }

  // While on, a statement of either connection that meets a bound (db::Connection::setBoundHold)
  // holds that connection for kLinksFirst: the thread's event loop serves the links meanwhile, and every
  // statement fails at once with a passing error, to be tried again later as any such failure.
  // So the links never wait for two bounds in a row. Needs the thread's event loop running;
  // off ends a hold under way.
  static constexpr std::chrono::milliseconds kLinksFirst{100};
  void HoldAfterBounds(bool on);

  // The error of the last statement that failed on Mydb1, for the end of a failure line
  // ("1205 Lock wait timeout exceeded; try restarting transaction").
  std::string DatabaseError() const { return db::describe(mydb1_.lastError()); }

 private:
  db::Connection mydb1_;
  db::Connection mybackupDb_;
  db::Result selectQuery_;
  std::unique_ptr<QTimer> holdEnd_;
};

}  // namespace kovo::database
