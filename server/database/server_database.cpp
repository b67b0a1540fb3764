/*
 * Creates both connections with stored defaults, runs statements on the live one, and arms bound
 * holds through one shared single-shot timer.
 */
#include "server/database/server_database.h"

namespace kovo::database {

ServerDatabase::ServerDatabase()
    : mydb1_(db::Settings{"localhost", "3306", "kovoms", "root", ""}),
      mybackupDb_(db::Settings{"localhost", "3306", "backup", "root", ""}) {}

void ServerDatabase::HoldAfterBounds(bool on) {
  if (!on) {
    mydb1_.setBoundHold({});
    mybackupDb_.setBoundHold({});
    holdEnd_.reset();
    return;
  }
  // Already on: the timer and any hold under way are kept.
  if (holdEnd_) return;
  holdEnd_ = std::make_unique<QTimer>();
  holdEnd_->setSingleShot(true);
  // The timer is the context, so resetting holdEnd_ also drops this connection.
  QObject::connect(holdEnd_.get(), &QTimer::timeout, holdEnd_.get(), [this] {
    mydb1_.releaseHold();
    mybackupDb_.releaseHold();
  });
  // A bound on either connection starts or restarts the kLinksFirst timer, whose end releases both
  // connections.
  const auto start = [this] { holdEnd_->start(kLinksFirst); };
  mydb1_.setBoundHold(start);
  mybackupDb_.setBoundHold(start);
}

void ServerDatabase::ExecUpdateSql(const std::string& Sql) { mydb1_.exec(Sql); }

bool ServerDatabase::TryExecUpdateSql(const std::string& Sql, std::string_view commitAfter) {
  try {
    mydb1_.exec(Sql);
    if (!commitAfter.empty()) mydb1_.exec(commitAfter);
    return true;
  } catch (const db::Error&) {
    return false;
  }
}

void ServerDatabase::CommitAfterError() {
  try {
    mydb1_.exec("commit");
  } catch (const db::Error&) {
  }
}

db::Result& ServerDatabase::OpenSelectSql(const std::string& Sql) {
  // Dropped first, so selectQuery_ stays empty when query() throws.
  selectQuery_ = db::Result();
  selectQuery_ = mydb1_.query(Sql);
  return selectQuery_;
}

}  // namespace kovo::database
