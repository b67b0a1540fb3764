#pragma once
// The logic of the table maintenance window, without widgets: a window shows grid(), the
// database name and the button states, and turns its events into the commands below. Main
// thread only; the statements run on a worker thread.

#include <sys/types.h>

#include <QObject>
#include <functional>
#include <string>
#include <vector>

#include "admin/maintenance/maintenance_environment.h"
#include "admin/maintenance/maintenance_grid.h"
#include "admin/maintenance/maintenance_worker.h"
#include "admin/maintenance/window_texts.h"

namespace kovo::admin {

// Lists the tables of the live database (whatever its name), optimises them (OPTIMIZE TABLE),
// checks them (SELECT COUNT(*) and CHECK TABLE: "정상" or "비정상테이블") and repairs the
// broken ones: each is dropped after the operator says Yes to it, and the table-restore script
// then recreates what is missing from the schema. Tables are named in statements as the
// database lists them, quoted as identifiers; the grid shows them in upper case.
//
// The statements run on a connection of the window's own, without the bounds of the server's
// statements (an OPTIMIZE of a large table takes as long as it takes), on a worker thread, so
// the program's links, timers and windows are served all the while; the grid follows table by
// table. Commands given while one runs are refused. When the program ends during a run, the
// running statement's session is ended and the run stops where it was.
class TableMaintenance : public QObject {
  Q_OBJECT

 public:
  explicit TableMaintenance(MaintenanceEnvironment environment, QObject* parent = nullptr);

  const OptimizeWindowTexts& texts() const { return kOptimizeWindowTexts; }
  MaintenanceGrid& grid() { return grid_; }
  // The live database's name, as the database box shows it (cp949).
  const std::string& databaseName() const { return databaseName_; }

  // The window became active: lists the tables, each "처리 대기".
  bool activate();
  bool optimize();
  bool checkStatus();
  bool recover();
  // The database box got the focus: every listed table back to "처리 대기".
  void enterDatabaseBox();

  bool running() const { return running_; }
  bool recoveryEnabled() const { return recoveryEnabled_ && !running_; }
  bool databaseBoxEnabled() const { return !running_; }
  // The id of the table-restore script the last repair started (0 when none). The script is
  // reaped once it ends, also after this object is gone.
  pid_t restoreScriptId() const { return restoreScriptId_; }

 signals:
  void stateChanged();

 private:
  // Lists the tables into the grid; false (after telling the operator) when there is none.
  bool listTables();
  bool tableIsHealthy(const std::string& table);
  // The window's own connection, with the live database's settings; opened by the first
  // statement on the worker thread.
  db::Connection& session();
  std::string cp949(std::string_view utf8) const;

  MaintenanceEnvironment env_;
  std::function<void(const std::string&)> writeLog_;
  db::Connection connection_;
  MaintenanceWorker worker_;
  MaintenanceGrid grid_;
  std::vector<std::string> tables_;  // as the database lists them, one per grid row
  std::string databaseName_;
  bool running_ = false;
  bool recoveryEnabled_ = false;
  pid_t restoreScriptId_ = 0;
};

}  // namespace kovo::admin
