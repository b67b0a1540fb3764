#include "admin/copy/batch_writer.h"

#include <unordered_map>
#include <unordered_set>

namespace kovo::admin {
namespace {

constexpr const char* kBatchSavepoint = "kovo_copy_batch";

bool HeldByCaller(BatchMode mode) { return mode.transaction == TargetTransaction::kHeldByCaller; }

std::uint64_t CountOf(db::Connection& connection, const std::string& sql) {
  db::Result result = connection.query(sql);
  return result.next() ? std::stoull(result.value(0)) : 0;
}

// The rows of a keyless table's batch of which the target lacks a copy. Each row takes one of
// the target's rows equal to it in every column while one is left; the others are missing.
// Rows equal in every column come in one batch, so they are counted together.
std::vector<const RowValues*> MissingCopies(const CopyStatements& statements,
                                            db::Connection& target,
                                            std::span<const RowValues* const> rows) {
  std::unordered_map<std::string, std::uint64_t> held;
  db::Result found = target.query(statements.lookupCopies(rows));
  while (found.next()) ++held[found.value(0)];
  std::vector<const RowValues*> missing;
  for (const RowValues* row : rows) {
    const auto copy = held.find(statements.rowImage(*row));
    if (copy != held.end() && copy->second > 0) {
      --copy->second;
    } else {
      missing.push_back(row);
    }
  }
  return missing;
}

// A row on its own, as every row is written when its batch cannot be: INSERT, else the fallback
// UPDATE of the row the target holds, else false. A keyless table's row (one the target lacks)
// has no UPDATE.
bool WriteOneRow(const CopyStatements& statements, db::Connection& target, const RowValues& row,
                 BatchMode mode) {
  const RowValues* const rows[] = {&row};
  try {
    if (mode.fresh || statements.table().keyless || target.query(statements.lookup(rows)).empty()) {
      try {
        target.exec(statements.insert(rows));
        return true;
      } catch (const db::Error& error) {
        if (EndsTransaction(error)) throw;
      }
    }
    if (statements.table().keyless) return false;
    // An UPDATE that matches no row is a failed copy: count the rows it would find.
    if (CountOf(target, statements.countIdentity(row)) > 0) {
      target.exec(statements.refresh(row));
      return true;
    }
  } catch (const db::Error& error) {
    if (EndsTransaction(error)) throw;
  }
  return false;
}

}  // namespace

BatchOutcome WriteBatch(const CopyStatements& statements, db::Connection& target,
                        std::span<const RowValues* const> rows, BatchMode mode) {
  BatchOutcome outcome;
  if (rows.empty()) return outcome;
  try {
    target.exec(HeldByCaller(mode) ? std::string("SAVEPOINT ") + kBatchSavepoint
                                   : std::string("START TRANSACTION"));
    std::vector<const RowValues*> inserts;
    std::vector<const RowValues*> refreshes;
    if (mode.fresh) {
      inserts.assign(rows.begin(), rows.end());
    } else if (statements.table().keyless) {
      inserts = MissingCopies(statements, target, rows);
    } else {
      std::unordered_set<std::string> present;
      db::Result found = target.query(statements.lookup(rows));
      while (found.next()) present.insert(statements.identityKey(found));
      for (const RowValues* row : rows) {
        // A second row with the same identity in one batch finds the first one inserted.
        (present.insert(statements.identityKey(*row)).second ? inserts : refreshes).push_back(row);
      }
    }
    if (!inserts.empty()) target.exec(statements.insert(inserts));
    for (const RowValues* row : refreshes) target.exec(statements.refresh(*row));
    if (!HeldByCaller(mode)) target.exec("COMMIT");
    outcome.copied = rows.size();
    return outcome;
  } catch (const db::Error& error) {
    if (EndsTransaction(error)) throw;
    target.exec(HeldByCaller(mode) ? std::string("ROLLBACK TO SAVEPOINT ") + kBatchSavepoint
                                   : std::string("ROLLBACK"));
  }
  std::vector<const RowValues*> pending(rows.begin(), rows.end());
  if (statements.table().keyless && !mode.fresh) {
    try {
      pending = MissingCopies(statements, target, rows);
      outcome.copied = rows.size() - pending.size();
    } catch (const db::Error& error) {
      // Without the count a row could go in twice: the whole batch fails instead.
      if (EndsTransaction(error)) throw;
      for (const RowValues* row : rows)
        outcome.failureLines.push_back(statements.failureLine(*row));
      return outcome;
    }
  }
  for (const RowValues* row : pending) {
    if (WriteOneRow(statements, target, *row, mode)) {
      ++outcome.copied;
    } else {
      outcome.failureLines.push_back(statements.failureLine(*row));
    }
  }
  return outcome;
}

}  // namespace kovo::admin
