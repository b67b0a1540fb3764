// A copy of 200,000 rows holds its memory flat: the rows stream through a few batches and are
// never all held at once.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "admin/copy/copied_rows_delete.h"
#include "admin/copy/copy_tables.h"
#include "admin/copy/table_copy_engine.h"
#include "tests/admin/copy_fixture.h"
#include "tests/admin/transfer_rows.h"

namespace kovo::admin {
namespace {

constexpr int kRows = 200000;

// Resident memory of this process, in bytes.
long ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  return resident * ::sysconf(_SC_PAGESIZE);
}

// Memory before a run, and the most seen at its reports.
struct MemoryWatch {
  long base = ResidentBytes();
  long peak = base;

  CopyHooks hooks() {
    CopyHooks hooks;
    hooks.progress = [this](const CopyProgress&) { peak = std::max(peak, ResidentBytes()); };
    return hooks;
  }
};

using CopyMemoryTest = TwoDatabasesTest;

// Held at once, the rows would take well over 100 MB (about 250 bytes of text in 34 values
// each); streamed they take a few batches.
TEST_F(CopyMemoryTest, LargeBackupAndDeleteStayFlat) {
  FillTransferRows(live(), kRows);
  const DateRange year("20240101", "20241231");

  MemoryWatch copying;
  TableCopyEngine engine(live(), backup(), CopyDirection::kBackup,
                         TargetTransaction::kCommitEachBatch, copying.hooks());
  const CopyResult result = engine.copy(kGicheCopy, year);

  ASSERT_TRUE(result.succeeded);
  EXPECT_EQ(result.rowsCopied, static_cast<std::uint64_t>(kRows));
  EXPECT_EQ(Value(backup(), "SELECT COUNT(*) FROM giche"), std::to_string(kRows));
  EXPECT_LT(copying.peak - copying.base, 24L << 20)
      << "grew from " << copying.base << " to " << copying.peak;

  MemoryWatch deleting;
  const DeleteResult deleted =
      DeleteCopiedRows(live(), backup(), kGicheCopy, year, deleting.hooks());
  EXPECT_EQ(deleted.rowsDeleted, static_cast<std::uint64_t>(kRows));
  EXPECT_LT(deleting.peak - deleting.base, 24L << 20)
      << "grew from " << deleting.base << " to " << deleting.peak;
}

}  // namespace
}  // namespace kovo::admin
