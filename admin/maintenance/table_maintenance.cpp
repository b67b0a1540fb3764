/*
 * Runs the table maintenance commands. listTables() fills tables_ and the grid in the same order,
 * and optimize(), checkStatus() and recover() walk both by row index, so tables_[row] and grid row
 * `row` must stay in step. Each command returns false while running_ is set. Each one runs its
 * statements through worker_ on the window's own connection and writes every row's outcome into
 * the status column as it goes. recover() acts only on rows that checkStatus() marked broken.
 */
#include "admin/maintenance/table_maintenance.h"

#include <exception>

#include "admin/copy/sql_text.h"
#include "admin/maintenance/maintenance_commands.h"
#include "admin/maintenance/table_restore_script.h"
#include "platform/dialogs.h"
#include "platform/text.h"

namespace kovo::admin {
namespace {

std::string UpperAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// A table statement (OPTIMIZE, CHECK) answers with rows of Table, Op, Msg_type, Msg_text; a
// row of type "error" means it failed although the statement itself ran.
bool ReportsError(db::Result& result) {
  // A missing Msg_type column gives -1; the loop still reads every row and the result counts as no
  // error.
  const int type = result.fieldIndex("Msg_type");
  while (result.next()) {
    if (type >= 0 && UpperAscii(result.value(static_cast<std::size_t>(type))) == "ERROR") {
      return true;
    }
  }
  return false;
}

}  // namespace

TableMaintenance::TableMaintenance(MaintenanceEnvironment environment, QObject* parent)
    : QObject(parent),
      env_(std::move(environment)),
      writeLog_(DailyLogWriter(env_)),
      worker_(*this, env_.live),
      grid_(kOptimizeWindowTexts.columns, this) {
  worker_.watch(connection_);
}

std::string TableMaintenance::cp949(std::string_view utf8) const { return text::toCp949(utf8); }

db::Connection& TableMaintenance::session() {
  connection_.connect();
  return connection_;
}

bool TableMaintenance::listTables() {
  databaseName_ = env_.live.settings().database;
  // The live settings are applied only before the connection is open; an open session is reused as
  // it stands.
  if (!connection_.connected()) connection_.setSettings(env_.live.settings());
  // The first column holds the names whatever the database is called.
  std::vector<std::string> names = worker_.run([this] {
    std::vector<std::string> listed;
    db::Result result = session().query("SHOW TABLES");
    while (result.next()) listed.push_back(result.value(0));
    return listed;
  });
  if (names.empty()) {
    dialogs().message(cp949(texts().noTables));
    return false;
  }
  // The old list is dropped only once the new one has at least one table, so an empty answer
  // leaves the grid as it was.
  grid_.clear();
  tables_ = std::move(names);
  for (const std::string& table : tables_)
    grid_.append({UpperAscii(table), cp949(texts().waiting)});
  return true;
}

bool TableMaintenance::activate() {
  // A command given while another runs does nothing and returns false; true means the command was
  // taken, whatever its outcome.
  if (running_) return false;
  const ScopedRun scope(running_, [this] { emit stateChanged(); });
  try {
    listTables();
  } catch (const RunStopped&) {
  } catch (const db::Error& error) {
    ShowErrorBox(error.what());
  }
  return true;
}

bool TableMaintenance::optimize() {
  if (running_) return false;
  const ScopedRun scope(running_, [this] { emit stateChanged(); });
  for (int row = 0; row < grid_.rows(); ++row) {
    bool optimized = false;
    try {
      // A db::Error leaves `optimized` false, so the row shows the failure and the loop goes on to
      // the next table. A RunStopped ends the command at once and leaves the later rows unchanged.
      optimized = worker_.run([this, table = tables_[row]] {
        db::Result result = session().query("OPTIMIZE TABLE " + quoteIdentifier(table));
        return !ReportsError(result);
      });
    } catch (const RunStopped&) {
      return true;
    } catch (const db::Error&) {
    }
    grid_.setCell(row, MaintenanceGrid::kStatusColumn,
                  cp949(optimized ? texts().optimized : texts().optimizeFailed));
    // Lets the program handle pending events between rows, when the environment supplies a way to
    // do so.
    if (env_.serveEvents) env_.serveEvents();
  }
  // After an optimize, no row is marked broken any more, so repair stays off until the next check.
  recoveryEnabled_ = false;
  return true;
}

bool TableMaintenance::tableIsHealthy(const std::string& table) {
  return worker_.run([this, &table] {
    try {
      const std::string name = quoteIdentifier(table);
      // The count's rows are never read; only whether the statement throws counts, and a throw
      // makes the table unhealthy.
      session().query("SELECT COUNT(*) FROM " + name);
      db::Result check = session().query("CHECK TABLE " + name);
      return !ReportsError(check);
    } catch (const db::Error&) {
      return false;
    }
  });
}

bool TableMaintenance::checkStatus() {
  if (running_) return false;
  const ScopedRun scope(running_, [this] { emit stateChanged(); });
  try {
    // With no tables, the operator has already been told and the command ends without a check.
    if (!listTables()) return true;
    bool broken = false;
    for (int row = 0; row < grid_.rows(); ++row) {
      const bool healthy = tableIsHealthy(tables_[row]);
      broken = broken || !healthy;
      grid_.setCell(row, MaintenanceGrid::kStatusColumn,
                    cp949(healthy ? texts().healthy : texts().broken));
      if (env_.serveEvents) env_.serveEvents();
    }
    // Repair is enabled only when at least one table failed its check in this run.
    recoveryEnabled_ = broken;
  } catch (const RunStopped&) {
  } catch (const db::Error& error) {
    ShowErrorBox(error.what());
  }
  return true;
}

bool TableMaintenance::recover() {
  if (running_) return false;
  const ScopedRun scope(running_, [this] { emit stateChanged(); });
  bool dropped = false;
  const std::string broken = cp949(texts().broken);
  for (int row = 0; row < grid_.rows(); ++row) {
    // Matches the cp949 text that checkStatus() wrote, so only rows marked broken since the last
    // listing or reset are offered.
    if (grid_.cell(row, MaintenanceGrid::kStatusColumn) != broken) continue;
    const std::string question =
        cp949(texts().dropQuestionBefore) + grid_.cell(row, 0) + cp949(texts().dropQuestionAfter);
    // Any answer but Yes skips that table and goes on to the next broken row.
    if (dialogs().ask(question, cp949(texts().dropTitle), DialogButtons::kYesNo) !=
        DialogAnswer::kYes) {
      continue;
    }
    try {
      worker_.run(
          [this, table = tables_[row]] { session().exec("DROP TABLE " + quoteIdentifier(table)); });
      dropped = true;
    } catch (const RunStopped&) {
      return true;
    } catch (const db::Error& error) {
      // No further table is offered; those already dropped are still recreated below.
      writeLog_("DROP TABLE " + tables_[row] + " : " + error.what());
      break;
    }
  }
  // The recreate question comes only when this run dropped at least one table.
  if (dropped && dialogs().ask(cp949(texts().recreateQuestion), "", DialogButtons::kOkCancel) ==
                     DialogAnswer::kOk) {
    process::ProcessHandle script = StartTableRestore(env_.programFolder);
    restoreScriptId_ = script.pid();
    // The script logs its own outcome; it is started without waiting, and reaped when it ends.
    process::ReapWhenEnded(script);
  }
  return true;
}

void TableMaintenance::enterDatabaseBox() {
  if (running_) return;
  // Only the status column is reset; tables_ and the names in the grid stay as listed.
  grid_.setColumn(MaintenanceGrid::kStatusColumn, cp949(texts().waiting));
}

}  // namespace kovo::admin
