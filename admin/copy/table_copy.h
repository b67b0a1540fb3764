#pragma once
// A table that backup and restore copy between the live and the backup database, described as
// data: the builder's columns and which of them go in bare, the columns the copy carries
// besides, the date column that limits a copy, the columns that find a row again (or that no
// column does), what a restore refreshes in a row the target already holds, and the words of
// its failure line. One engine (TableCopyEngine) copies every table from its description.

#include <span>
#include <string_view>

namespace kovo::admin {

// Backup copies the live database into the backup database; restore copies it back.
enum class CopyDirection { kBackup, kRestore };

struct CopyColumn {
  std::string_view name;
  bool bare = false;  // written without quotes; the value must be digits
};

// The words of a dated failure line: a request's message number or a notice's number.
enum class FailureWording { kMessage, kNotice };

struct TableCopy {
  std::string_view name;                // as the windows list it: "GICHE"
  std::string_view backupRoutine = {};  // "BackupGiche"; empty where backup does not copy it
  std::string_view restoreRoutine;      // "RestoreGiche"
  std::string_view builder;             // "MakeInsertGiche"
  std::string_view insertTable;         // the table as the builder writes it
  std::string_view selectTable;         // the table as the copy's SELECT writes it
  std::span<const CopyColumn> columns;  // the builder's columns, in its order
  // The table's further columns. The copy carries them too, so a copied row is the whole row:
  // answer dates, phone numbers and the like are not lost on the way.
  std::span<const CopyColumn> carried = {};
  std::string_view rangeColumn = {};  // the date that limits a copy; empty: the whole table
  // No column tells the table's rows apart (one person's payees of two accounts share a
  // registration number; many payees have none). The copy of a row is then a row equal in every
  // column, and a row goes in as many times as the source holds it more often than the target:
  // no row is merged into another, and a copy run again writes nothing. Such a table has no
  // fallback UPDATE, restore set or identity.
  bool keyless = false;
  std::string_view updateTable = {};  // the table as the fallback UPDATE writes it
  // The columns a restore refreshes in a row that the live database already holds.
  std::span<const std::string_view> restoreSet = {};
  // The columns that find the same row in the other database (NULL-safe equality); empty when
  // the table holds one row.
  std::span<const std::string_view> identity = {};
  // The request state '1' < '2' < '3' < '4'; a restore never moves it back. Empty: none.
  std::string_view progressColumn = {};
  std::string_view label;              // UTF-8, inside the failure line's brackets
  std::string_view numberColumn = {};  // named in a dated failure line
  std::string_view dateColumn = {};
  FailureWording wording = FailureWording::kMessage;
};

// ASCII letter case is ignored in column names, as the database does.
constexpr bool SameColumnName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

// The column of the builder or of the carried ones with this name; nullptr when there is none.
constexpr const CopyColumn* FindCopyColumn(const TableCopy& table, std::string_view name) {
  for (const CopyColumn& column : table.columns) {
    if (SameColumnName(column.name, name)) return &column;
  }
  for (const CopyColumn& column : table.carried) {
    if (SameColumnName(column.name, name)) return &column;
  }
  return nullptr;
}

// Every name a description uses is one of its columns, no column is listed twice, and a dated
// table names the columns of its failure line. Each table entry is checked with static_assert.
constexpr bool IsWellFormed(const TableCopy& table) {
  if (table.name.empty() || table.insertTable.empty() || table.selectTable.empty() ||
      table.columns.empty() || table.label.empty()) {
    return false;
  }
  // A keyless table is never updated; any other table has its fallback UPDATE.
  const bool updated = !table.updateTable.empty() || !table.restoreSet.empty() ||
                       !table.identity.empty() || !table.progressColumn.empty();
  if (table.keyless ? updated : table.updateTable.empty() || table.restoreSet.empty()) {
    return false;
  }
  const auto known = [&table](std::string_view name) {
    return name.empty() || FindCopyColumn(table, name) != nullptr;
  };
  const auto allKnown = [&known](std::span<const std::string_view> names) {
    for (std::string_view name : names) {
      if (name.empty() || !known(name)) return false;
    }
    return true;
  };
  std::size_t count = 0;
  for (const CopyColumn& column : table.columns) {
    if (FindCopyColumn(table, column.name) != &column) return false;
    ++count;
  }
  for (const CopyColumn& column : table.carried) {
    if (FindCopyColumn(table, column.name) != &column || column.bare) return false;
    ++count;
  }
  const bool dated = !table.rangeColumn.empty();
  return count > 0 && allKnown(table.restoreSet) && allKnown(table.identity) &&
         known(table.rangeColumn) && known(table.progressColumn) && known(table.numberColumn) &&
         known(table.dateColumn) && dated == !table.numberColumn.empty() &&
         dated == !table.dateColumn.empty();
}

}  // namespace kovo::admin
