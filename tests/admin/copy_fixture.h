#pragma once
// Two fresh databases, "live" and "backup", with helpers to write rows and to read a table back,
// and hooks that record what a copy reports.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "admin/copy/copy_hooks.h"
#include "admin/copy/sql_text.h"
#include "platform/db.h"
#include "tests/support/test_database.h"

namespace kovo::admin {

using Values = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Everything a copy reported through its hooks.
struct RecordedHooks {
  std::vector<std::string> lines;
  std::vector<CopyProgress> progress;
  int served = 0;

  CopyHooks hooks() {
    CopyHooks hooks;
    hooks.serveEvents = [this] { ++served; };
    hooks.progress = [this](const CopyProgress& now) { progress.push_back(now); };
    hooks.writeLog = [this](const std::string& line) { lines.push_back(line); };
    return hooks;
  }
};

inline void Insert(db::Connection& connection, const std::string& table, const Values& values) {
  std::string columns;
  std::string written;
  for (const auto& [column, value] : values) {
    columns += (columns.empty() ? "" : ", ") + quoteIdentifier(column);
    written += (written.empty() ? "" : ", ") + (value ? connection.quote(*value) : "NULL");
  }
  connection.exec("INSERT INTO " + quoteIdentifier(table) + " (" + columns + ") VALUES (" +
                  written + ")");
}

// A request row with the columns a client writes and, past them, `more`.
inline void InsertRequest(db::Connection& connection, const std::string& table,
                          const std::string& date, int seqNo, const std::string& state,
                          const Values& more = {}) {
  Values values = {{"SendDate", date},       {"SendTime", "093000"},
                   {"Service", "QX2"},       {"SeqNo", std::to_string(seqNo)},
                   {"SendID", "KOVO000001"}, {"RecvID", "BANK000020"},
                   {"FirmID", "FIRM0001"},   {"BankID", "20"},
                   {"USERID", "USER01"},     {"SendFlag", "1"},
                   {"sr_flag", state}};
  values.insert(values.end(), more.begin(), more.end());
  Insert(connection, table, values);
}

// Every row of the table (all columns, "|"-joined, NULL as "\N"), sorted, optionally only
// those matching `where`.
inline std::vector<std::string> Dump(db::Connection& connection, const std::string& table,
                                     const std::string& where = "") {
  std::vector<std::string> rows;
  db::Result result =
      connection.query("SELECT * FROM " + table + (where.empty() ? "" : " WHERE " + where));
  while (result.next()) {
    std::string row;
    for (std::size_t i = 0; i < result.fieldCount(); ++i) {
      row += (i == 0 ? "" : "|") + (result.isNull(i) ? std::string("\\N") : result.value(i));
    }
    rows.push_back(row);
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

inline std::string Value(db::Connection& connection, const std::string& sql) {
  db::Result result = connection.query(sql);
  if (!result.next()) return "(no row)";
  return result.isNull(0) ? "\\N" : result.value(0);
}

// Two fresh databases: the live one and a "backup".
class TwoDatabasesTest : public ::testing::Test {
 protected:
  db::Connection& live() { return live_.connection(); }
  db::Connection& backup() { return backup_.connection(); }

  TestDatabase live_;
  TestDatabase backup_;
};

}  // namespace kovo::admin
