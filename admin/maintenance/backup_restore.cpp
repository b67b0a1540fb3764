/*
 * Drives the backup and restore runs. run() asks for confirmation, checks on the worker thread
 * that the two sides are different databases, then copies each table of the chosen group and may
 * delete the copied rows from their source. Every database statement goes through worker_.run, and
 * the copy routines report back through hooks(), which post log lines and progress to the main
 * thread. A restore's live writes and backup deletes stay in restoreLive_ and restoreBackup_ until
 * save(), cancel() or close() ends them; running_ refuses overlapping commands.
 */
#include "admin/maintenance/backup_restore.h"

#include <exception>

#include "admin/copy/copied_rows_delete.h"
#include "admin/copy/copy_tables.h"
#include "admin/copy/counter_copy.h"
#include "admin/copy/table_copy_engine.h"
#include "admin/maintenance/backup_connection.h"
#include "admin/maintenance/maintenance_commands.h"
#include "platform/dialogs.h"
#include "platform/text.h"

namespace kovo::admin {

BackupRestore::BackupRestore(Kind kind, MaintenanceEnvironment environment, QObject* parent)
    : QObject(parent),
      kind_(kind),
      env_(std::move(environment)),
      writeLog_(DailyLogWriter(env_)),
      grid_(texts().columns, this),
      progressLog_(writeLog_),
      worker_(*this, env_.live) {
  for (const db::Connection* connection :
       {&liveReader_, &liveWriter_, &env_.backup, &restoreLive_.connection(),
        &restoreBackup_.connection()}) {
    worker_.watch(*connection);
  }
}

BackupRestore::~BackupRestore() {
  // A window that goes without closing keeps nothing it did not save.
  discardPending();
}

const CopyWindowTexts& BackupRestore::texts() const {
  return backup() ? kBackupWindowTexts : kRestoreWindowTexts;
}

std::string BackupRestore::cp949(std::string_view utf8) const { return text::toCp949(utf8); }

bool BackupRestore::open() {
  // Taken here so liveReader() can open its own connection with these settings inside the worker.
  liveSettings_ = env_.live.settings();
  try {
    worker_.run([this] {
      ConnectBackupDatabase(env_.backup, env_.backupDatabase, backup());
      // If both connections reach the same server and database, copies would find every row
      // present and the delete step would empty the source, so this counts as a failure to open.
      if (SameDatabase(liveReader(), env_.backup)) throw db::Error(cp949(kBackupIsLive));
    });
  } catch (const RunStopped&) {
    env_.backup.disconnect();
    return false;
  } catch (const db::Error& error) {
    env_.backup.disconnect();
    // Only a backup window refuses to open; a restore shows the error and still returns true.
    if (backup()) {
      dialogs().message(cp949(texts().openFailure));
      return false;
    }
    ShowErrorBox(error.what());
  }
  return true;
}

// Save and Cancel need an open restore transaction and no run, Save or Cancel under way.
bool BackupRestore::saveEnabled() const { return !backup() && !running_ && restoreLive_.open(); }

db::Connection& BackupRestore::liveReader() {
  if (!liveReader_.connected()) {
    liveReader_.setSettings(liveSettings_);
    liveReader_.connect();
  }
  return liveReader_;
}

db::Connection& BackupRestore::liveWriter() {
  if (!liveWriter_.connected()) {
    liveWriter_.setSettings(liveSettings_);
    liveWriter_.connect();
  }
  return liveWriter_;
}

db::Connection& BackupRestore::restoreTarget() { return restoreLive_.begin(liveSettings_); }

void BackupRestore::showProgress(const RunProgress& now) {
  progress_ = now;
  // Each step also goes to the log through progressLog_ before the window is told.
  progressLog_.report({progress_.table, progress_.rowsDone, progress_.rowsToDo});
  emit stateChanged();
  if (env_.serveEvents) env_.serveEvents();
}

CopyHooks BackupRestore::hooks() {
  // Called on the worker thread: what the window and the log need goes to the main thread.
  CopyHooks hooks;
  hooks.serveEvents = [this] { worker_.check(); };
  hooks.writeLog = [this](const std::string& line) {
    worker_.post([this, line] { writeLog_(line); });
  };
  hooks.progress = [this](const CopyProgress& now) {
    // The table name is copied into a RunProgress that owns it, because the posted call runs later
    // on the main thread.
    worker_.post([this, now = RunProgress{std::string(now.table), now.rowsDone, now.rowsToDo}] {
      showProgress(now);
    });
  };
  return hooks;
}

bool BackupRestore::run(int group, const QDate& from, const QDate& to) {
  // A second run while one is under way is refused with false.
  if (running_) return false;
  const ScopedRun scope(
      running_, [this] { emit stateChanged(); },
      [this] {
        progressLog_.finish();
        progress_ = RunProgress();
      });
  grid_.clear();
  // Declining the question is not a refusal: the grid is already cleared and true is returned.
  if (!Confirm(texts().runQuestion)) return true;
  // Re-read at every run, so a change to the live connection's settings since open() is followed.
  liveSettings_ = env_.live.settings();
  try {
    worker_.run([this] {
      // close() disconnects the backup side, so a backup run reopens it; a restore uses the
      // connection as open() left it.
      if (backup()) env_.backup.connect();
      if (SameDatabase(liveReader(), env_.backup)) throw db::Error(cp949(kBackupIsLive));
      if (!backup()) restoreTarget();  // from here on Save and Cancel act on this run's writes
    });
    // An out-of-range group does nothing after these checks and still counts as accepted.
    if (group < 0 || group >= static_cast<int>(kCopyGroups.size())) return true;
    runGroup(kCopyGroups[group], group, RangeOfDays(from, to));
  } catch (const RunStopped&) {
    // A stopped run drops a restore's pending transactions instead of keeping them.
    discardPending();
  } catch (const db::Error& error) {
    // Only an error that ends the transaction drops the pending restore; other errors leave
    // earlier runs' writes for Save or Cancel.
    if (EndsTransaction(error)) discardPending();
    ShowErrorBox(error.what());
  } catch (const std::exception& error) {
    ShowErrorBox(error.what());
  }
  return true;
}

void BackupRestore::runGroup(std::span<const CopyGroupEntry> entries, int group,
                             const DateRange& range) {
  // Records each entry's success by index, so the delete step touches only tables copied in this
  // run; skipped entries stay false.
  std::vector<bool> copied(entries.size(), false);
  progressLog_.setPrefix(cp949(texts().copyProgress));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const CopyGroupEntry& entry = entries[i];
    // Restore-only entries are skipped in a backup and get no grid row.
    if (entry.restoreOnly && backup()) continue;
    const int row =
        grid_.append({std::string(entry.table), cp949(texts().started), cp949(entry.description)});
    copied[i] = worker_.run([&] { return copyEntry(entry, range); });
    progressLog_.finish();
    grid_.setCell(row, MaintenanceGrid::kStatusColumn,
                  cp949(copied[i] ? texts().done : texts().checkLog));
    if (env_.serveEvents) env_.serveEvents();
  }
  // Group 0 never has a delete step.
  if (group == 0) return;
  if (!Confirm(texts().deleteQuestion)) return;
  deleteCopied(entries, copied, range);
}

bool BackupRestore::copyEntry(const CopyGroupEntry& entry, const DateRange& range) {
  CopyResult result;
  if (entry.table == kCounterTableName) {
    result = backup()
                 ? CopyCounter(liveReader(), env_.backup, CopyDirection::kBackup, range, hooks())
                 // A raised counter is kept at once, outside the restore's transaction.
                 : CopyCounter(env_.backup, liveWriter(), CopyDirection::kRestore, range, hooks());
  } else {
    const TableCopy* table = FindTableCopy(entry.table);
    // A table named in a group without a copy description ends the run through the std::exception
    // handler in run().
    if (table == nullptr) throw std::logic_error("no copy of " + std::string(entry.table));
    const std::optional<DateRange> copyRange =
        table->rangeColumn.empty() ? std::nullopt : std::optional(range);
    if (backup()) {
      TableCopyEngine engine(liveReader(), env_.backup, CopyDirection::kBackup,
                             TargetTransaction::kCommitEachBatch, hooks(), env_.batchRows);
      result = engine.copy(*table, copyRange);
    } else {
      TableCopyEngine engine(env_.backup, restoreTarget(), CopyDirection::kRestore,
                             TargetTransaction::kHeldByCaller, hooks(), env_.batchRows);
      result = engine.copy(*table, copyRange);
    }
  }
  return result.succeeded;
}

void BackupRestore::deleteCopied(std::span<const CopyGroupEntry> entries,
                                 const std::vector<bool>& copied, const DateRange& range) {
  progressLog_.setPrefix(cp949(texts().deleteProgress));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const CopyGroupEntry& entry = entries[i];
    // Entries not marked for deletion are passed over without a log line.
    if (!entry.deletedAfterCopy) continue;
    // Rows of a table whose copy failed stay where they are.
    bool deleted = copied[i];
    if (deleted) {
      const TableCopy* table = FindTableCopy(entry.table);
      try {
        worker_.run([&] {
          if (backup()) {
            DeleteCopiedRows(liveReader(), env_.backup, *table, range, hooks(), env_.batchRows);
          } else {
            // Restore deletes from the backup inside restoreBackup_'s own transaction, checking
            // against rows written in the live transaction.
            DeleteCopiedRows(restoreBackup_.begin(env_.backup.settings()), restoreTarget(), *table,
                             range, hooks(), env_.batchRows);
          }
        });
      } catch (const db::Error& error) {
        // An error that ends the transaction aborts the whole run up to run()'s handler; any other
        // error, or a DeleteRefused, only marks this table as not deleted and the loop goes on.
        if (EndsTransaction(error)) throw;
        deleted = false;
      } catch (const DeleteRefused&) {
        deleted = false;
      }
      progressLog_.finish();
    }
    if (!deleted) {
      // Each table left in place gets one log line naming it and the date range.
      writeLog_(cp949(texts().deleteFailure) + std::string(entry.table) + " " + range.from() +
                cp949(kRangeFrom) + range.to() + cp949(kRangeTo));
    }
  }
}

bool BackupRestore::endPending(bool commit) {
  const ScopedRun scope(running_, [this] { emit stateChanged(); });
  try {
    worker_.run([this, commit] {
      // The live side first: the backup's rows go only once their restore is kept.
      if (commit) {
        restoreLive_.commit();
        restoreBackup_.commit();
      } else {
        restoreLive_.rollback();
        restoreBackup_.rollback();
      }
    });
    return true;
  } catch (const RunStopped&) {
    // Stopped or failing, both transactions are dropped and false is returned.
    discardPending();
    return false;
  } catch (const db::Error&) {
    discardPending();
    return false;
  }
}

void BackupRestore::discardPending() {
  restoreLive_.discard();
  restoreBackup_.discard();
}

bool BackupRestore::save() { return saveOrCancel(true); }

bool BackupRestore::cancel() { return saveOrCancel(false); }

bool BackupRestore::saveOrCancel(bool commit) {
  if (!saveEnabled()) return false;
  // The outcome of the commit or rollback goes to TellSaveOrCancel; the grid is cleared either
  // way.
  TellSaveOrCancel(commit, endPending(commit));
  grid_.clear();
  emit stateChanged();
  return true;
}

bool BackupRestore::close() {
  if (running_) return false;
  // Closing keeps pending restore writes; if that commit fails the operator is told, and the
  // connections are closed regardless.
  if (restoreLive_.open() && !endPending(true)) ShowErrorBox(cp949(kNotSaved));
  liveReader_.disconnect();
  liveWriter_.disconnect();
  env_.backup.disconnect();
  emit stateChanged();
  return true;
}

}  // namespace kovo::admin
