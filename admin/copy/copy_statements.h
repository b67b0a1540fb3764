#pragma once
// The statements that copy one table in one direction, written from its description: the
// SELECT of the source rows, the look-up of rows the target already holds, the batch INSERT,
// the fallback UPDATE and the image and digest that tell an identical copy.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "admin/copy/insert_builder.h"
#include "admin/copy/sql_text.h"
#include "admin/copy/table_copy.h"
#include "platform/db.h"

namespace kovo::admin {

class CopyStatements {
 public:
  // `quoting` escapes values (it need not be open); it must outlive this object.
  CopyStatements(const TableCopy& table, CopyDirection direction, const db::Connection& quoting);

  const TableCopy& table() const { return table_; }
  // The columns of a copied row, in the order select() returns them.
  const std::vector<CopyColumn>& columns() const { return columns_; }

  // The rows of the range (every row of a table without a range column) and their count.
  // A keyless table's rows come ordered so that rows equal in every column come together.
  // std::invalid_argument when a dated table gets no range.
  std::string select(const std::optional<DateRange>& range) const;
  std::string count(const std::optional<DateRange>& range) const;
  // Whether the target holds any row of the range (a row of the table, without a range).
  std::string anyInRange(const std::optional<DateRange>& range) const;

  // False when a bare column of the row is not digits: such a row never reaches a statement.
  bool bareValuesValid(const RowValues& row) const;

  // The identity columns of the target rows that match any of `rows`; for a table of one row,
  // whether the target holds a row at all.
  std::string lookup(std::span<const RowValues* const> rows) const;
  // Keys that are equal when the database finds the rows equal by identity (trailing blanks
  // ignored, numbers by value). For a source row, and for a row of lookup()'s result.
  std::string identityKey(const RowValues& row) const;
  std::string identityKey(const db::Result& lookupRow) const;
  // Rows of the target with the row's identity.
  std::string countIdentity(const RowValues& row) const;
  // The image of every target row equal in every column to one of `rows` (one result row per
  // target row).
  std::string lookupCopies(std::span<const RowValues* const> rows) const;

  std::string insert(std::span<const RowValues* const> rows) const;
  // The fallback UPDATE of the target row with the row's identity. Backup makes the backup's
  // row the live row's copy (every column); restore refreshes the columns the table lists and,
  // where the table has a request state, only a row whose state is not further along.
  std::string refresh(const RowValues& row) const;

  // The row's failure line for the daily log.
  std::string failureLine(const RowValues& row) const;

  // Every copied column of a row in one text, lengths and NULLs included: "5:value" for a
  // value, "-" for NULL. Equal for two rows exactly when every column holds the same bytes.
  // For a row as read, and as the server computes it.
  std::string rowImage(const RowValues& row) const;
  std::string rowImageExpression() const;
  // A SHA-256 over the row's image, computed by the server.
  std::string digestExpression() const;
  // A row's values of the identity columns, in their order.
  using IdentityValues = std::vector<std::optional<std::string>>;
  IdentityValues identityOf(const RowValues& row) const;
  // Whether a bare identity value is missing or not digits: no statement can name that row.
  bool identityUnnamable(const IdentityValues& identity) const;
  // A condition true for the rows with any of these identities, as the index can serve it:
  // "(`c1`, `c2`) IN ((v1, v2), ...)", with NULL-safe comparisons for an identity that holds a
  // NULL. RefusedValue for an unnamable identity.
  std::string identitiesCondition(std::span<const IdentityValues> identities) const;
  const std::vector<std::size_t>& identityIndexes() const { return identity_; }

 private:
  std::size_t indexOf(std::string_view column) const;
  std::string where(const std::optional<DateRange>& range) const;
  // "`c1` <=> v1 AND `c2` <=> v2".
  std::string identityCondition(const IdentityValues& identity) const;
  void appendValue(std::string& sql, const std::optional<std::string>& value,
                   std::size_t column) const;

  const TableCopy& table_;
  CopyDirection direction_;
  const db::Connection& quoting_;
  std::vector<CopyColumn> columns_;
  std::vector<std::size_t> identity_;
  std::vector<std::size_t> refreshed_;
  std::optional<std::size_t> progress_;
  std::optional<std::size_t> number_;
  std::optional<std::size_t> date_;
};

}  // namespace kovo::admin
