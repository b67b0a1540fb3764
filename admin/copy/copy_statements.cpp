/*
 * Builds the SQL text that copies one table in one direction, working from its TableCopy: the
 * range SELECT and counts, look-ups of the target rows a batch may already hold, the batch INSERT,
 * the fallback UPDATE, and the row image and digest that tell an identical copy. The constructor
 * resolves each named column once (identity, refreshed set, progress, number and date) to a
 * position in columns_, and every method then reads rows by those positions. The keys built in C++
 * (identityKey, rowImage) are made to equal what the server's comparisons and rowImageExpression
 * yield, so rows read back can be matched to source rows.
 */
#include "admin/copy/copy_statements.h"

#include <algorithm>
#include <stdexcept>

#include "admin/copy/failure_line.h"

namespace kovo::admin {
namespace {

// One identity value in a form that compares as the database compares it: text without its
// trailing blanks (PAD SPACE), a number without leading zeros; length-prefixed so keys of
// several columns cannot run into each other.
void AppendKeyPart(std::string& key, const std::optional<std::string>& value, bool bare) {
  // A NULL becomes "N;", which no value can produce, because every value's part begins with its
  // length and a colon.
  if (!value) {
    key += "N;";
    return;
  }
  std::string_view part = *value;
  // A bare value keeps at least one character: "007" becomes "7" and "000" becomes "0". Text loses
  // only its trailing blanks, so "AB  " becomes "AB".
  if (bare) {
    while (part.size() > 1 && part.front() == '0') part.remove_prefix(1);
  } else {
    while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
  }
  // With the length first, ("1","23") gives "1:12:23" and ("12","3") gives "2:121:3", so the two
  // keys differ.
  key += std::to_string(part.size());
  key += ':';
  key += part;
}

}  // namespace

// columns_ is filled from CopiedColumns before this body runs; indexOf throws
// std::invalid_argument for any identity, set, progress, number or date name not found there.
CopyStatements::CopyStatements(const TableCopy& table, CopyDirection direction,
                               const db::Connection& quoting)
    : table_(table), direction_(direction), quoting_(quoting), columns_(CopiedColumns(table)) {
  for (std::string_view name : table.identity) identity_.push_back(indexOf(name));
  // Backup refreshes every column outside the identity. Restore refreshes only the table's
  // restoreSet and, when the table names a progress column, guards on it.
  if (direction == CopyDirection::kBackup) {
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      if (std::find(identity_.begin(), identity_.end(), i) == identity_.end()) {
        refreshed_.push_back(i);
      }
    }
  } else {
    for (std::string_view name : table.restoreSet) refreshed_.push_back(indexOf(name));
    if (!table.progressColumn.empty()) progress_ = indexOf(table.progressColumn);
  }
  // number_ and date_ stay empty when the table names none, and failureLine then passes empty
  // text.
  if (!table.numberColumn.empty()) number_ = indexOf(table.numberColumn);
  if (!table.dateColumn.empty()) date_ = indexOf(table.dateColumn);
}

std::size_t CopyStatements::indexOf(std::string_view column) const {
  // The first column whose name matches wins.
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    if (SameColumnName(columns_[i].name, column)) return i;
  }
  throw std::invalid_argument("no column " + std::string(column) + " in " +
                              std::string(table_.name));
}

std::string CopyStatements::where(const std::optional<DateRange>& range) const {
  // An undated table ignores any range it is given.
  if (table_.rangeColumn.empty()) return {};
  if (!range) throw std::invalid_argument(std::string(table_.name) + " is copied by date range");
  return " WHERE " + range->condition(table_.rangeColumn);
}

std::string CopyStatements::select(const std::optional<DateRange>& range) const {
  std::string sql = "SELECT ";
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    if (i > 0) sql += ", ";
    sql += quoteIdentifier(columns_[i].name);
  }
  sql += " FROM " + quoteIdentifier(table_.selectTable) + where(range);
  // Ordering by the image puts rows equal in every column next to each other; MissingCopies counts
  // such rows only within one batch.
  if (table_.keyless) sql += " ORDER BY " + rowImageExpression();
  return sql;
}

std::string CopyStatements::count(const std::optional<DateRange>& range) const {
  return "SELECT COUNT(*) FROM " + quoteIdentifier(table_.selectTable) + where(range);
}

std::string CopyStatements::anyInRange(const std::optional<DateRange>& range) const {
  return "SELECT 1 FROM " + quoteIdentifier(table_.selectTable) + where(range) + " LIMIT 1";
}

bool CopyStatements::bareValuesValid(const RowValues& row) const {
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    // A NULL in a bare column fails just as a non-digit value does.
    if (columns_[i].bare && (!row[i] || !db::isDigits(*row[i]))) return false;
  }
  return true;
}

void CopyStatements::appendValue(std::string& sql, const std::optional<std::string>& value,
                                 std::size_t column) const {
  AppendValue(sql, value, columns_[column].bare, quoting_);
}

CopyStatements::IdentityValues CopyStatements::identityOf(const RowValues& row) const {
  IdentityValues identity;
  identity.reserve(identity_.size());
  for (std::size_t index : identity_) identity.push_back(row[index]);
  return identity;
}

bool CopyStatements::identityUnnamable(const IdentityValues& identity) const {
  for (std::size_t i = 0; i < identity_.size(); ++i) {
    if (columns_[identity_[i]].bare && (!identity[i] || !db::isDigits(*identity[i]))) return true;
  }
  return false;
}

std::string CopyStatements::identityCondition(const IdentityValues& identity) const {
  std::string condition;
  for (std::size_t i = 0; i < identity_.size(); ++i) {
    if (i > 0) condition += " AND ";
    // <=> lets NULL match NULL, which = would not.
    condition += quoteIdentifier(columns_[identity_[i]].name) + " <=> ";
    appendValue(condition, identity[i], identity_[i]);
  }
  return condition;
}

std::string CopyStatements::identitiesCondition(std::span<const IdentityValues> identities) const {
  std::string names;
  for (std::size_t i = 0; i < identity_.size(); ++i) {
    names += (i > 0 ? ", " : "") + quoteIdentifier(columns_[identity_[i]].name);
  }
  // A single identity column is written without tuple parentheses, as "`c` IN (v1, v2)".
  const bool tuple = identity_.size() > 1;
  std::string list;
  std::string withNull;
  for (const IdentityValues& identity : identities) {
    // An identity holding any NULL cannot sit in the IN list, where NULL never matches, so it gets
    // its own NULL-safe condition after OR.
    if (std::find(identity.begin(), identity.end(), std::nullopt) != identity.end()) {
      withNull += " OR (" + identityCondition(identity) + ")";
      continue;
    }
    list += list.empty() ? (tuple ? "(" : "") : (tuple ? ", (" : ", ");
    for (std::size_t i = 0; i < identity_.size(); ++i) {
      if (i > 0) list += ", ";
      appendValue(list, identity[i], identity_[i]);
    }
    if (tuple) list += ")";
  }
  // When no identity is free of NULL, the IN part becomes FALSE. One NULL-free identity and one
  // with a NULL give "((`c1`, `c2`) IN ((v1, v2)) OR (...))", and an empty span gives "(FALSE)".
  std::string condition =
      list.empty() ? "FALSE" : (tuple ? "(" + names + ")" : names) + " IN (" + list + ")";
  return "(" + condition + withNull + ")";
}

std::string CopyStatements::lookup(std::span<const RowValues* const> rows) const {
  const std::string table = quoteIdentifier(table_.updateTable);
  // Without an identity the table is treated as one row: the result tells only whether a row
  // exists. identityKey of that row, and of every source row, is the same empty key.
  if (identity_.empty()) return "SELECT 1 FROM " + table + " LIMIT 1";
  std::vector<IdentityValues> identities;
  identities.reserve(rows.size());
  for (const RowValues* row : rows) identities.push_back(identityOf(*row));
  std::string sql = "SELECT ";
  for (std::size_t i = 0; i < identity_.size(); ++i) {
    if (i > 0) sql += ", ";
    sql += quoteIdentifier(columns_[identity_[i]].name);
  }
  return sql + " FROM " + table + " WHERE " + identitiesCondition(identities);
}

std::string CopyStatements::identityKey(const RowValues& row) const {
  std::string key;
  for (std::size_t index : identity_) AppendKeyPart(key, row[index], columns_[index].bare);
  return key;
}

std::string CopyStatements::identityKey(const db::Result& lookupRow) const {
  std::string key;
  for (std::size_t i = 0; i < identity_.size(); ++i) {
    // Reads the columns in identity order, matching the SELECT list that lookup() writes.
    const std::optional<std::string> value =
        lookupRow.isNull(i) ? std::nullopt : std::optional(lookupRow.value(i));
    AppendKeyPart(key, value, columns_[identity_[i]].bare);
  }
  return key;
}

std::string CopyStatements::countIdentity(const RowValues& row) const {
  std::string sql = "SELECT COUNT(*) FROM " + quoteIdentifier(table_.updateTable);
  // With no identity, every row of the table is counted.
  if (!identity_.empty()) sql += " WHERE " + identityCondition(identityOf(row));
  return sql;
}

std::string CopyStatements::lookupCopies(std::span<const RowValues* const> rows) const {
  const std::string image = rowImageExpression();
  // Searches selectTable, while lookup() uses updateTable. Each matching target row yields one
  // result row, even when several rows of the span share one image.
  std::string sql = "SELECT " + image + " FROM " + quoteIdentifier(table_.selectTable) + " WHERE " +
                    image + " IN (";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) sql += ", ";
    sql += quoting_.quote(rowImage(*rows[i]));
  }
  return sql + ")";
}

std::string CopyStatements::insert(std::span<const RowValues* const> rows) const {
  return InsertText(table_.insertTable, columns_, rows, quoting_);
}

std::string CopyStatements::refresh(const RowValues& row) const {
  std::string sql = "UPDATE " + quoteIdentifier(table_.updateTable) + " SET ";
  for (std::size_t i = 0; i < refreshed_.size(); ++i) {
    if (i > 0) sql += ", ";
    sql += quoteIdentifier(columns_[refreshed_[i]].name) + " = ";
    appendValue(sql, row[refreshed_[i]], refreshed_[i]);
  }
  std::vector<std::string> conditions;
  if (!identity_.empty()) conditions.push_back(identityCondition(identityOf(row)));
  // Only restore sets progress_, so a backup UPDATE never carries this guard.
  if (progress_) {
    const std::string column = quoteIdentifier(columns_[*progress_].name);
    const std::optional<std::string>& state = row[*progress_];
    // A copied NULL state refreshes only a target row whose state is still NULL.
    conditions.push_back(state ? "(" + column + " IS NULL OR " + column +
                                     " <= " + quoting_.quote(*state) + ")"
                               : column + " IS NULL");
  }
  // With no identity and no progress column the UPDATE has no WHERE, and it changes every row of
  // the table.
  for (std::size_t i = 0; i < conditions.size(); ++i) {
    sql += (i == 0 ? " WHERE " : " AND ") + conditions[i];
  }
  return sql;
}

std::string CopyStatements::failureLine(const RowValues& row) const {
  const auto text = [&row](const std::optional<std::size_t>& index) {
    // A missing index and a NULL value both give empty text.
    return index ? row[*index].value_or("") : std::string();
  };
  return FailureLine(table_, direction_, text(number_), text(date_));
}

std::string CopyStatements::rowImage(const RowValues& row) const {
  std::string image;
  for (const std::optional<std::string>& value : row) {
    // The row ("ab", NULL, "") gives "2:ab-0:". A NULL's "-" cannot be taken for a value, whose
    // part always starts with digits.
    image += value ? std::to_string(value->size()) + ":" + *value : std::string("-");
  }
  return image;
}

std::string CopyStatements::rowImageExpression() const {
  std::string parts;
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    const std::string column = quoteIdentifier(columns_[i].name);
    if (i > 0) parts += ", ";
    // LENGTH counts bytes, as std::string::size does on the row as read, so both sides write the
    // same length for each value.
    parts += "IFNULL(CONCAT(LENGTH(" + column + "), ':', " + column + "), '-')";
  }
  // Compared as bytes: trailing blanks count, as they do in the image of a row as read.
  return "BINARY CONCAT(" + parts + ")";
}

std::string CopyStatements::digestExpression() const {
  // The digest gives DeleteCopiedRows one value per row with which to compare whole rows.
  return "SHA2(" + rowImageExpression() + ", 256)";
}

}  // namespace kovo::admin
