#pragma once
// The logic of the delete window, without widgets: a window shows grid(), the button states
// and progress(), and turns its events into the commands below. Main thread only; the
// statements run on a worker thread.

#include <QDate>
#include <QObject>
#include <functional>
#include <span>
#include <string>

#include "admin/copy/sql_text.h"
#include "admin/maintenance/delete_groups.h"
#include "admin/maintenance/maintenance_environment.h"
#include "admin/maintenance/maintenance_grid.h"
#include "admin/maintenance/maintenance_worker.h"
#include "admin/maintenance/run_progress.h"
#include "admin/maintenance/window_texts.h"
#include "admin/records/own_transaction.h"

namespace kovo::admin {

// A run deletes, table by table, the rows of one group whose date lies in the range (and the
// open-state and counter rows of every day before today), one grid row per table ("삭제시작",
// then "삭제완료"). The deletes run on a connection of the window's own inside one transaction
// that lasts until Save (commit) or Cancel (rollback): until then the server and the client
// programs still see the rows, and Cancel brings nothing back because nothing has gone.
// Deletes go in batches on a worker thread, so the program's links, timers and windows are
// served all the while; the progress follows batch by batch. When the program ends during a
// run, the transaction's session is ended (nothing of the run is kept). Closing keeps the
// deletes; the close button asks first. A statement that fails stops the run at its table and
// shows the error; what the run deleted before stays pending for Save or Cancel. Commands given
// while a run is under way are refused.
class DeleteByDate : public QObject {
  Q_OBJECT

 public:
  explicit DeleteByDate(MaintenanceEnvironment environment, QObject* parent = nullptr);
  ~DeleteByDate() override;

  const DeleteWindowTexts& texts() const { return kDeleteWindowTexts; }
  MaintenanceGrid& grid() { return grid_; }

  // The delete run of `group` (0 to 2) over the days `from` to `to`. False when refused.
  bool run(int group, const QDate& from, const QDate& to);
  bool save();
  bool cancel();
  // The close button: with deletes pending, asks whether to keep them; on OK commits them.
  // True when the window may close (the deletes are kept); false when it stays open.
  bool requestClose();
  // The window closes by any other way: keeps pending deletes.
  void closed();

  bool running() const { return running_; }
  bool saveEnabled() const { return !running_ && pending_.open(); }
  bool cancelEnabled() const { return saveEnabled(); }
  const RunProgress& progress() const { return progress_; }

 signals:
  void stateChanged();

 private:
  void deleteEntry(db::Connection& connection, const DeleteEntry& entry, const DateRange& range,
                   const std::string& today);
  // On the main thread: the window shows `now`.
  void showProgress(const RunProgress& now);
  bool finish(bool commit);
  // Commits the pending deletes; db::Error when that fails.
  void commitPending();
  bool saveOrCancel(bool commit);

  MaintenanceEnvironment env_;
  std::function<void(const std::string&)> writeLog_;
  MaintenanceGrid grid_;
  ProgressLog progressLog_;
  RunProgress progress_;
  OwnTransaction pending_;
  bool running_ = false;
  MaintenanceWorker worker_;
};

}  // namespace kovo::admin
