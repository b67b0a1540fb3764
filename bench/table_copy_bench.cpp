// Speed of a backup copy against the server's own copy of the same rows. The copy engine streams
// 200,000 transfer rows from the live database and writes them into the backup database in
// batched INSERTs inside transactions; the baseline is one INSERT ... SELECT from one database
// into the other, which never leaves the server. Trials of the two alternate, so a machine
// that gets busier or quieter meanwhile weighs on both alike; the closing line prints the
// engine's median rows per second as a share of the baseline's (the aim is at least 0.3).
//
// Needs the private server (scripts/db start); run through scripts/bench.
//   table_copy_bench [--trials=N]   (default 5; other options, meant for other benchmarks, are
//                                   ignored)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "admin/copy/copy_tables.h"
#include "admin/copy/table_copy_engine.h"
#include "platform/db.h"
#include "tests/admin/transfer_rows.h"
#include "tests/support/test_database.h"

namespace kovo {
namespace {

constexpr int kRows = 200000;

// Rows per second of one copy into an emptied backup table; 0 when it did not copy every row.
double Trial(db::Connection& backup, const std::function<std::uint64_t()>& copy) {
  backup.exec("TRUNCATE TABLE giche");
  const auto start = std::chrono::steady_clock::now();
  const std::uint64_t rows = copy();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return rows == static_cast<std::uint64_t>(kRows) ? kRows / seconds : 0;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

int Run(int trials) {
  TestDatabase live;
  TestDatabase backup;
  admin::FillTransferRows(live.connection(), kRows);
  const admin::DateRange range("20240101", "20241231");
  const std::string insertSelect = "INSERT INTO `" + backup.name() + "`.giche SELECT * FROM `" +
                                   live.name() + "`.giche WHERE " + range.condition("SendDate");

  const auto engine = [&] {
    admin::TableCopyEngine copy(live.connection(), backup.connection(),
                                admin::CopyDirection::kBackup,
                                admin::TargetTransaction::kCommitEachBatch, {});
    const admin::CopyResult result = copy.copy(admin::kGicheCopy, range);
    return result.succeeded ? result.rowsCopied : 0;
  };
  const auto server = [&] { return backup.connection().exec(insertSelect); };

  std::vector<double> engineRates;
  std::vector<double> serverRates;
  for (int trial = 1; trial <= trials; ++trial) {
    serverRates.push_back(Trial(backup.connection(), server));
    engineRates.push_back(Trial(backup.connection(), engine));
    std::printf("trial %d: server INSERT ... SELECT %8.0f rows/s, copy engine %8.0f rows/s\n",
                trial, serverRates.back(), engineRates.back());
    std::fflush(stdout);
    if (serverRates.back() == 0 || engineRates.back() == 0) {
      std::fprintf(stderr, "table_copy_bench: a copy did not copy every row\n");
      return 1;
    }
  }
  const double engineMedian = Median(engineRates);
  const double serverMedian = Median(serverRates);
  std::printf(
      "backup of %d rows, medians of %d trials: engine %.0f rows/s, server INSERT ... "
      "SELECT %.0f rows/s, ratio %.2f (aim: at least 0.30)\n",
      kRows, trials, engineMedian, serverMedian, engineMedian / serverMedian);
  return 0;
}

}  // namespace
}  // namespace kovo

int main(int argc, char** argv) {
  int trials = 5;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.starts_with("--trials=")) trials = std::max(1, std::atoi(argument.c_str() + 9));
  }
  try {
    return kovo::Run(trials);
  } catch (const kovo::db::Error& e) {
    std::fprintf(stderr, "table_copy_bench: %s (is the private server running? scripts/db start)\n",
                 e.what());
    return 1;
  }
}
