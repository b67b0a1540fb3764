#include "admin/copy/counter_copy.h"

#include "admin/copy/failure_line.h"

namespace kovo::admin {
namespace {

constexpr std::string_view kCounterTable = "DESCALLOC";

// Writes the day's counter unless the target already holds as high a number. False when it
// cannot.
bool RaiseCounter(db::Connection& target, const std::string& number, const std::string& day) {
  const std::string table = quoteIdentifier("descalloc");
  const std::string dayValue = target.quote(day);
  try {
    if (target.query("SELECT 1 FROM " + table + " WHERE `descdate` <=> " + dayValue).empty()) {
      try {
        target.exec("insert into " + table + " (`maxdescno`, `descdate`) values (" + number + ", " +
                    dayValue + ")");
        return true;
      } catch (const db::Error& error) {
        // The numbering may have written the day's row since: raise that one instead.
        if (EndsTransaction(error)) throw;
      }
    }
    // The guard keeps a higher counter, also one raised after the look-up.
    target.exec("UPDATE " + table + " SET `maxdescno` = " + number + " WHERE `descdate` <=> " +
                dayValue + " AND (`maxdescno` IS NULL OR `maxdescno` < " + number + ")");
    return !target.query("SELECT 1 FROM " + table + " WHERE `descdate` <=> " + dayValue).empty();
  } catch (const db::Error& error) {
    if (EndsTransaction(error)) throw;
    return false;
  }
}

}  // namespace

CopyResult CopyCounter(db::Connection& source, db::Connection& target, CopyDirection direction,
                       const DateRange& range, const CopyHooks& hooks) {
  CopyResult result;
  // A counter row a day: few enough to hold.
  db::Result rows = source.query("SELECT `maxdescno`, `descdate` FROM `descalloc` WHERE " +
                                 range.condition("descdate") + " ORDER BY `descdate`");
  result.rowsToDo = rows.rowCount();
  hooks.report({kCounterTable, 0, result.rowsToDo});
  while (rows.next()) {
    const std::string number = rows.value(0);
    const bool written = !rows.isNull(0) && !rows.isNull(1) && db::isDigits(number) &&
                         RaiseCounter(target, number, rows.value(1));
    if (!written) {
      result.succeeded = false;
      ++result.rowsFailed;
      hooks.log(CounterFailureLine(direction));
      break;
    }
    ++result.rowsCopied;
  }
  hooks.report({kCounterTable, result.rowsCopied + result.rowsFailed, result.rowsToDo});
  hooks.serve();
  return result;
}

}  // namespace kovo::admin
