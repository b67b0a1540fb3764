#pragma once
// TKVSERVER: the object one client of the object service talks to. Each object has a database
// connection of its own and lives on its client's thread; it runs the client's statements,
// reserves message numbers and hands the work that needs the server's own state to the main
// thread. Texts are cp949.
//
// Errors: a failed statement (or a lost connection) throws db::Error; the object stays usable.
// Busy and lost-race cases are values, not errors (-1 from cms_senddesc and Max_seqno).

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db.h"
#include "server/object/main_thread_handover.h"

namespace kovo::object {

class TKVSERVER {
 public:
  explicit TKVSERVER(std::shared_ptr<MainThreadHandover> handover);

  // Connects Mydb: config.ini [DATABASE] when it names a database, else the object's own
  // settings. A refused connection is logged and shown (with a desktop, once per object) as
  // "데이타 베이스와 접속할수 없습니다..." with the database's error ("1040 Too many
  // connections") and the object lives on without one; the statement calls then fail with that
  // error. Returns whether it connected. The first call that needs the database runs it.
  bool RemoteDataModuleCreate();
  db::Connection& Mydb() { return Mydb_; }

  // The selects (cms_select1, cms_select2, AS_GetRecords) give their rows streamed, as the server
  // sends them: the result must be read or dropped before the object's next call.
  db::Result cms_select1(const std::string& ssql);
  void cms_insert1(const std::string& ssql);
  // The server's local time as "yyyymmddhhnnss".
  std::string cms_time();
  // 1 when the send dispatcher built the range, 0 when it failed or raised an error (logged
  // with the error), -1 at once when message building is busy. A database error is logged and
  // thrown on (db::Error), so the client reads it as it does its statements' errors.
  int cms_senddesc(const std::string& upcode, const std::string& userid, const std::string& SrtNo,
                   const std::string& EndNo, const std::string& time);
  void cms_insert2(const std::string& ssql);
  // Reserves rangeseqno of today's message numbers; the highest number handed out before, -1
  // when numbering is busy or another writer came first, -2 after a database error.
  int Max_seqno(int rangeseqno);
  db::Result cms_select2(const std::string& ssql);
  // flag 1: "Y", "N" or "E", or "Error" for a bank the server has not loaded; 2: business-open
  // messages for every bank; 3: the open message for this bank and firm; 2, 3 and any other
  // flag answer "".
  std::string Get_BankState(const std::string& Bankid, const std::string& Firmid, int flag);
  // flag 1: the last common notice; 2: the SMS id; else "".
  std::string Get_Comm_Msg(int flag);

  // What a client of the data providers needs: their names, and the records of a statement run
  // through one of them (throws std::invalid_argument for an unknown provider or an empty
  // statement).
  static const std::vector<std::string>& AS_GetProviderNames();
  db::Result AS_GetRecords(std::string_view ProviderName, const std::string& CommandText);

 private:
  db::Connection& Database();
  // Database() for the client's own statements: throws the refusal of the database, when it
  // refused the connection, as their error.
  db::Connection& StatementDatabase();

  std::shared_ptr<MainThreadHandover> handover_;
  db::Connection Mydb_;
  std::optional<db::Error> refusal_;
  bool refusalShown_ = false;
};

// The object's own connection settings, used when config.ini names no database.
db::Settings DefaultObjectSettings();

}  // namespace kovo::object
