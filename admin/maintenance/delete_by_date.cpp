/*
 * Drives one delete window. run() opens the window's own transaction on the worker thread, then
 * deletes each table of the chosen group in batches through deleteEntry(), which posts its
 * progress back to showProgress() on the main thread. The transaction stays open after the run,
 * and save(), cancel(), requestClose() and closed() end it later on the worker. running_, set by
 * ScopedRun, refuses commands that arrive while events are served mid-run.
 */
#include "admin/maintenance/delete_by_date.h"

#include <exception>

#include "admin/copy/sql_text.h"
#include "admin/maintenance/maintenance_commands.h"
#include "platform/clock.h"
#include "platform/text.h"

namespace kovo::admin {

DeleteByDate::DeleteByDate(MaintenanceEnvironment environment, QObject* parent)
    : QObject(parent),
      env_(std::move(environment)),
      writeLog_(DailyLogWriter(env_)),
      grid_(kDeleteWindowTexts.columns, this),
      progressLog_(writeLog_),
      worker_(*this, env_.live) {
  // Watching the transaction's connection lets the worker end its session when the program ends
  // during a run.
  worker_.watch(pending_.connection());
}

DeleteByDate::~DeleteByDate() { pending_.discard(); }

bool DeleteByDate::run(int group, const QDate& from, const QDate& to) {
  if (running_) return false;
  // The end callback runs before running_ is cleared, so the progress log is finished and
  // progress_ reset by the time the last stateChanged is seen.
  const ScopedRun scope(
      running_, [this] { emit stateChanged(); },
      [this] {
        progressLog_.finish();
        progress_ = RunProgress();
      });
  grid_.clear();
  // Declining still returns true: the run was accepted and leaves an empty grid.
  if (Confirm(texts().runQuestion)) {
    try {
      const db::Settings settings = env_.live.settings();
      // Opening the transaction can wait on the server, so it runs on the worker too; the settings
      // are read here on the main thread first.
      db::Connection& connection = *worker_.run(
          [this, &settings]() -> db::Connection* { return &pending_.begin(settings); });
      // With an out-of-range group no table is processed.
      if (group >= 0 && group < static_cast<int>(kDeleteGroups.size())) {
        const DateRange range = RangeOfDays(from, to);
        progressLog_.setPrefix(text::toCp949(texts().progress));
        for (const DeleteEntry& entry : kDeleteGroups[group]) {
          const int row = grid_.append({std::string(entry.table), text::toCp949(texts().started),
                                        text::toCp949(entry.description)});
          const std::string today = todayText();
          // A failure here skips the remaining tables and leaves this row at the started status.
          worker_.run([&] { deleteEntry(connection, entry, range, today); });
          progressLog_.finish();
          emit stateChanged();
          grid_.setCell(row, MaintenanceGrid::kStatusColumn, text::toCp949(texts().done));
          if (env_.serveEvents) env_.serveEvents();
        }
      }
    } catch (const RunStopped&) {
      // The program is ending, so nothing of the run is kept.
      pending_.discard();
    } catch (const db::Error& error) {
      // Only an error that ends the transaction drops it; otherwise the earlier deletes stay
      // pending for Save or Cancel.
      if (EndsTransaction(error)) pending_.discard();
      ShowErrorBox(error.what());
    } catch (const std::exception& error) {
      ShowErrorBox(error.what());
    }
  }
  return true;
}

void DeleteByDate::showProgress(const RunProgress& now) {
  progress_ = now;
  progressLog_.report({progress_.table, progress_.rowsDone, progress_.rowsToDo});
  emit stateChanged();
  if (env_.serveEvents) env_.serveEvents();
}

void DeleteByDate::deleteEntry(db::Connection& connection, const DeleteEntry& entry,
                               const DateRange& range, const std::string& today) {
  const std::string column = quoteIdentifier(entry.column);
  // Entries marked beforeToday ignore the range and take every row dated before today.
  const std::string where =
      entry.beforeToday ? column + " < " + connection.quote(today) : range.condition(entry.column);
  const std::string table = quoteIdentifier(entry.statementTable);
  RunProgress now{std::string(entry.table), 0, 0};
  {
    db::Result count = connection.query("SELECT COUNT(*) FROM " + table + " WHERE " + where);
    // An empty result counts as zero rows to do.
    now.rowsToDo = count.next() ? std::stoull(count.value(0)) : 0;
  }
  // A limit of zero would delete nothing and never satisfy the loop's exit test below.
  const std::uint64_t batchRows = std::max<std::size_t>(env_.batchRows, 1);
  const std::string batch =
      "DELETE FROM " + table + " WHERE " + where + " LIMIT " + std::to_string(batchRows);
  while (true) {
    // Checked before each batch, so a stopped run ends at its next statement; the posted copy of
    // now stays fixed while the loop keeps counting.
    worker_.check();
    worker_.post([this, now] { showProgress(now); });
    const std::uint64_t deleted = connection.exec(batch);
    now.rowsDone += deleted;
    // A short batch means nothing is left: with 2500 rows and 1000 per batch the batches delete
    // 1000, 1000 and 500; with exactly 2000 a third batch deletes 0 and ends the loop.
    if (deleted < batchRows) break;
  }
  // Rows added after the count can push rowsDone past rowsToDo; raising rowsToDo keeps the final
  // progress at most full.
  now.rowsToDo = std::max(now.rowsToDo, now.rowsDone);
  worker_.post([this, now] { showProgress(now); });
}

bool DeleteByDate::finish(bool commit) {
  const ScopedRun scope(running_, [this] { emit stateChanged(); });
  try {
    // Ending the transaction can wait on the server, so it runs on the worker; a stopped run or a
    // database error gives false, and other exceptions reach the caller.
    worker_.run([this, commit] { commit ? pending_.commit() : pending_.rollback(); });
    return true;
  } catch (const RunStopped&) {
    return false;
  } catch (const db::Error&) {
    return false;
  }
}

void DeleteByDate::commitPending() {
  const ScopedRun scope(running_, [this] { emit stateChanged(); });
  try {
    // Only RunStopped is swallowed; db::Error goes on to the caller, which shows it.
    worker_.run([this] { pending_.commit(); });
  } catch (const RunStopped&) {
  }
}

bool DeleteByDate::save() { return saveOrCancel(true); }

bool DeleteByDate::cancel() { return saveOrCancel(false); }

bool DeleteByDate::saveOrCancel(bool commit) {
  // Refused while running or when no transaction is open.
  if (!saveEnabled()) return false;
  TellSaveOrCancel(commit, finish(commit));
  grid_.clear();
  emit stateChanged();
  return true;
}

bool DeleteByDate::requestClose() {
  if (running_) return false;
  // With nothing pending the window may close without asking.
  if (!pending_.open()) return true;
  if (!Confirm(texts().closeQuestion)) return false;
  try {
    commitPending();
  } catch (const db::Error& error) {
    ShowErrorBox(error.what());
    emit stateChanged();
    return false;
  }
  emit stateChanged();
  return true;
}

void DeleteByDate::closed() {
  if (!pending_.open()) return;
  try {
    // There is no way to refuse here: the deletes are committed without asking, and a failure is
    // only shown.
    commitPending();
  } catch (const db::Error& error) {
    ShowErrorBox(error.what());
  }
  emit stateChanged();
}

}  // namespace kovo::admin
