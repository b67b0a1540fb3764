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
      progressLog_(writeLog_) {}

DeleteByDate::~DeleteByDate() { pending_.discard(); }

bool DeleteByDate::run(int group, const QDate& from, const QDate& to) {
  if (running_) return false;
  const ScopedRun scope(
      running_, [this] { emit stateChanged(); },
      [this] {
        progressLog_.finish();
        progress_ = RunProgress();
      });
  grid_.clear();
  if (Confirm(texts().runQuestion)) {
    try {
      db::Connection& connection = pending_.begin(env_.live.settings());
      if (group >= 0 && group < static_cast<int>(kDeleteGroups.size())) {
        const DateRange range = RangeOfDays(from, to);
        progressLog_.setPrefix(text::toCp949(texts().progress));
        for (const DeleteEntry& entry : kDeleteGroups[group]) {
          const int row = grid_.append({std::string(entry.table), text::toCp949(texts().started),
                                        text::toCp949(entry.description)});
          deleteEntry(connection, entry, range, todayText());
          grid_.setCell(row, MaintenanceGrid::kStatusColumn, text::toCp949(texts().done));
          if (env_.serveEvents) env_.serveEvents();
        }
      }
    } catch (const db::Error& error) {
      if (EndsTransaction(error)) pending_.discard();
      ShowErrorBox(error.what());
    } catch (const std::exception& error) {
      ShowErrorBox(error.what());
    }
  }
  return true;
}

void DeleteByDate::deleteEntry(db::Connection& connection, const DeleteEntry& entry,
                               const DateRange& range, const std::string& today) {
  const std::string column = quoteIdentifier(entry.column);
  const std::string where =
      entry.beforeToday ? column + " < " + connection.quote(today) : range.condition(entry.column);
  const std::string table = quoteIdentifier(entry.statementTable);
  progress_ = RunProgress{std::string(entry.table), 0, 0};
  {
    db::Result count = connection.query("SELECT COUNT(*) FROM " + table + " WHERE " + where);
    progress_.rowsToDo = count.next() ? std::stoull(count.value(0)) : 0;
  }
  const std::uint64_t batchRows = std::max<std::size_t>(env_.batchRows, 1);
  const std::string batch =
      "DELETE FROM " + table + " WHERE " + where + " LIMIT " + std::to_string(batchRows);
  while (true) {
    progressLog_.report({entry.table, progress_.rowsDone, progress_.rowsToDo});
    emit stateChanged();
    const std::uint64_t deleted = connection.exec(batch);
    progress_.rowsDone += deleted;
    if (deleted < batchRows) break;
    if (env_.serveEvents) env_.serveEvents();
  }
  progress_.rowsToDo = std::max(progress_.rowsToDo, progress_.rowsDone);
  progressLog_.report({entry.table, progress_.rowsDone, progress_.rowsToDo});
  progressLog_.finish();
  emit stateChanged();
}

bool DeleteByDate::finish(bool commit) {
  try {
    if (commit) {
      pending_.commit();
    } else {
      pending_.rollback();
    }
    return true;
  } catch (const db::Error&) {
    return false;
  }
}

bool DeleteByDate::save() { return saveOrCancel(true); }

bool DeleteByDate::cancel() { return saveOrCancel(false); }

bool DeleteByDate::saveOrCancel(bool commit) {
  if (!saveEnabled()) return false;
  TellSaveOrCancel(commit, finish(commit));
  grid_.clear();
  emit stateChanged();
  return true;
}

bool DeleteByDate::requestClose() {
  if (running_) return false;
  if (!pending_.open()) return true;
  if (!Confirm(texts().closeQuestion)) return false;
  try {
    pending_.commit();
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
    pending_.commit();
  } catch (const db::Error& error) {
    ShowErrorBox(error.what());
  }
  emit stateChanged();
}

}  // namespace kovo::admin
