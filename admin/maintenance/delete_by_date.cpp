#include "admin/maintenance/delete_by_date.h"

#include <exception>

#include "admin/copy/sql_text.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/text.h"

namespace kovo::admin {

DeleteByDate::DeleteByDate(MaintenanceEnvironment environment, QObject* parent)
    : QObject(parent),
      env_(std::move(environment)),
      writeLog_(DailyLogWriter(env_)),
      grid_(kDeleteWindowTexts.columns, this),
      progressLog_(writeLog_) {}

DeleteByDate::~DeleteByDate() { pending_.discard(); }

void DeleteByDate::showError(const std::string& text) {
  dialogs().show({text, "", DialogButtons::kOk, DialogIcon::kError});
}

bool DeleteByDate::run(int group, const QDate& from, const QDate& to) {
  if (running_) return false;
  running_ = true;
  emit stateChanged();
  grid_.clear();
  if (dialogs().ask(text::toCp949(texts().runQuestion), text::toCp949(kConfirmTitle),
                    DialogButtons::kOkCancel) == DialogAnswer::kOk) {
    try {
      db::Connection& connection = pending_.begin(env_.live.settings());
      if (group >= 0 && group < static_cast<int>(kDeleteGroups.size())) {
        const DateRange range(from.toString(QStringLiteral("yyyyMMdd")).toStdString(),
                              to.toString(QStringLiteral("yyyyMMdd")).toStdString());
        progressLog_.setPrefix(text::toCp949(texts().progress));
        for (const DeleteEntry& entry : kDeleteGroups[group]) {
          const int row = grid_.append({std::string(entry.table), text::toCp949(texts().started),
                                        text::toCp949(entry.description)});
          deleteEntry(connection, entry, range.from(), range.to(), todayText());
          grid_.setCell(row, MaintenanceGrid::kStatusColumn, text::toCp949(texts().done));
          if (env_.serveEvents) env_.serveEvents();
        }
      }
    } catch (const db::Error& error) {
      if (EndsTransaction(error)) pending_.discard();
      showError(error.what());
    } catch (const std::exception& error) {
      showError(error.what());
    }
  }
  progressLog_.finish();
  progress_ = RunProgress();
  running_ = false;
  emit stateChanged();
  return true;
}

void DeleteByDate::deleteEntry(db::Connection& connection, const DeleteEntry& entry,
                               const std::string& from, const std::string& to,
                               const std::string& today) {
  const std::string column = QuoteIdentifier(entry.column);
  const std::string where = entry.beforeToday ? column + " < " + connection.quote(today)
                                              : DateRange(from, to).condition(entry.column);
  const std::string table = QuoteIdentifier(entry.statementTable);
  progress_ = RunProgress{std::string(entry.table), 0, 0};
  {
    db::Result count = connection.query("SELECT COUNT(*) FROM " + table + " WHERE " + where);
    progress_.rowsToDo = count.next() ? std::stoull(count.value(0)) : 0;
  }
  const std::string batch =
      "DELETE FROM " + table + " WHERE " + where + " LIMIT " + std::to_string(env_.batchRows);
  while (true) {
    progressLog_.report({entry.table, progress_.rowsDone, progress_.rowsToDo});
    emit stateChanged();
    const std::uint64_t deleted = connection.exec(batch);
    progress_.rowsDone += deleted;
    if (deleted < env_.batchRows) break;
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

bool DeleteByDate::save() {
  if (!saveEnabled()) return false;
  dialogs().message(text::toCp949(finish(true) ? kSaved : kNotSaved));
  grid_.clear();
  emit stateChanged();
  return true;
}

bool DeleteByDate::cancel() {
  if (!cancelEnabled()) return false;
  dialogs().message(text::toCp949(finish(false) ? kCancelled : kNotCancelled));
  grid_.clear();
  emit stateChanged();
  return true;
}

bool DeleteByDate::requestClose() {
  if (running_) return false;
  if (!pending_.open()) return true;
  if (dialogs().ask(text::toCp949(texts().closeQuestion), text::toCp949(kConfirmTitle),
                    DialogButtons::kOkCancel) != DialogAnswer::kOk) {
    return false;
  }
  try {
    pending_.commit();
  } catch (const db::Error& error) {
    showError(error.what());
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
    showError(error.what());
  }
  emit stateChanged();
}

}  // namespace kovo::admin
