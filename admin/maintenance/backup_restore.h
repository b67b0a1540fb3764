#pragma once
// The logic of the backup window (live to backup) and of the restore window (backup to live),
// without widgets. A window shows grid(), texts(), the button states and progress(), and turns
// its events into the commands below; tests drive the same commands. Main thread only; the
// statements run on a worker thread.

#include <QDate>
#include <QObject>
#include <functional>
#include <optional>
#include <string>

#include "admin/copy/copy_hooks.h"
#include "admin/copy/sql_text.h"
#include "admin/maintenance/copy_groups.h"
#include "admin/maintenance/maintenance_environment.h"
#include "admin/maintenance/maintenance_grid.h"
#include "admin/maintenance/maintenance_worker.h"
#include "admin/maintenance/run_progress.h"
#include "admin/maintenance/window_texts.h"
#include "admin/records/own_transaction.h"
#include "platform/db.h"

namespace kovo::admin {

// A run copies the tables of one group with the routines of the copy engine, one grid row per
// table ("...시작", then "...완료" or "...로그확인"), and for groups 1 to 3 asks whether the
// copied range should leave the side it came from. That delete step removes, table by table,
// only rows of which the other side holds an identical copy, and only for tables whose copy
// succeeded. Every statement runs on connections of the window's own, on a worker thread, so
// the program's links, timers and windows are served all the while; the grid follows table by
// table and the progress batch by batch. When the program ends during a run, the sessions of
// the run are ended and what a restore had not saved is rolled back.
//
// Backup reads the live database on a connection of its own and writes the backup database,
// committing batch by batch. Restore writes the live database inside a transaction of its own
// (and deletes from the backup database inside another) that Save commits and Cancel rolls
// back; closing the window keeps what was restored. The message-number counter is only ever
// raised, and a raise is kept at once, also when the restore is cancelled: a counter that went
// back would hand out numbers again. A restore never moves a request row's state back.
//
// Questions and error messages go through dialogs(). Commands given while a run (or a Save, a
// Cancel, a close) is under way are refused.
class BackupRestore : public QObject {
  Q_OBJECT

 public:
  enum class Kind { kBackup, kRestore };

  BackupRestore(Kind kind, MaintenanceEnvironment environment, QObject* parent = nullptr);
  ~BackupRestore() override;

  Kind kind() const { return kind_; }
  const CopyWindowTexts& texts() const;
  MaintenanceGrid& grid() { return grid_; }

  // When the window is created. Backup: applies config.ini to the backup connection and opens
  // it; when that fails it tells the operator and returns false, and the window must not open.
  // Restore: opens the backup connection with the settings it holds; a failure is shown as its
  // error, and the window opens all the same (its runs then fail).
  bool open();
  // The copy run of `group` (0 to 3) over the days `from` to `to`. False when refused.
  bool run(int group, const QDate& from, const QDate& to);
  // Restore only: commit or roll back what the runs since the last Save or Cancel wrote.
  bool save();
  bool cancel();
  // When the window closes: keeps a restore's pending writes (commit) and closes the
  // connections. False when refused during a run.
  bool close();

  bool running() const { return running_; }
  bool saveEnabled() const;
  bool cancelEnabled() const { return saveEnabled(); }
  const RunProgress& progress() const { return progress_; }

 signals:
  // running(), the button states or the progress changed.
  void stateChanged();

 private:
  bool backup() const { return kind_ == Kind::kBackup; }
  void runGroup(std::span<const CopyGroupEntry> entries, int group, const DateRange& range);
  bool copyEntry(const CopyGroupEntry& entry, const DateRange& range);
  void deleteCopied(std::span<const CopyGroupEntry> entries, const std::vector<bool>& copied,
                    const DateRange& range);
  // For work on the worker thread.
  CopyHooks hooks();
  db::Connection& liveReader();
  db::Connection& liveWriter();
  db::Connection& restoreTarget();
  void discardPending();
  bool endPending(bool commit);
  bool saveOrCancel(bool commit);
  // On the main thread: the window shows `now`.
  void showProgress(const RunProgress& now);
  std::string cp949(std::string_view utf8) const;

  Kind kind_;
  MaintenanceEnvironment env_;
  std::function<void(const std::string&)> writeLog_;
  MaintenanceGrid grid_;
  ProgressLog progressLog_;
  RunProgress progress_;
  bool running_ = false;
  db::Settings liveSettings_;     // the live database's, taken when a command starts
  db::Connection liveReader_;     // backup's source: never the program's own connection
  db::Connection liveWriter_;     // restore's counter, kept at once (autocommit)
  OwnTransaction restoreLive_;    // restore's writes into the live database
  OwnTransaction restoreBackup_;  // restore's deletes from the backup database
  MaintenanceWorker worker_;
};

}  // namespace kovo::admin
