// Cost of one acknowledgement update as a request table grows. The send link marks a row
// acknowledged by its number and date; request rows of past days stay in the table until an
// operator deletes them, so this cost must not grow with the table. The (SendDate, SeqNo)
// index of the schema keeps it flat; the ratio printed at the end shows it.
//
// Needs the private server (scripts/db start); run through scripts/bench.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/db.h"
#include "tests/support/test_database.h"

namespace kovo {
namespace {

constexpr int kRowsPerDay = 5000;
constexpr const char* kToday = "20240630";

db::Connection* gConnection = nullptr;
int gFilledRows = -1;
// Updates made since the fill; trials continue where the previous one stopped.
std::int64_t gUpdates = 0;

// Fills giche with `rows` transfer rows, kRowsPerDay per day back from kToday, numbered from 1
// each day. One INSERT ... SELECT over the server's number sequence (seq_1_to_N) does it in
// about a second for the largest size.
void fillRequests(db::Connection& connection, int rows) {
  const std::string n = std::to_string(rows);
  const std::string perDay = std::to_string(kRowsPerDay);
  connection.exec("TRUNCATE TABLE giche");
  connection.exec(
      "INSERT INTO giche (SendDate, SendTime, Service, SeqNo, SendID, RecvID, FirmID, BankID, "
      "USERID, CFMID, SendFlag, sr_flag, up_gubuncode, COMMON_DUMMY, MoBankNo, PassWd, Boki, "
      "Gubun, Price, TRANS_BankID, BankNo, Fee, CmsCode, Name) "
      "SELECT DATE_FORMAT(DATE_SUB('2024-06-30', INTERVAL (" +
      n + " - seq) DIV " + perDay + " DAY), '%Y%m%d'), '093000', 'QX2', (" + n + " - seq) MOD " +
      perDay +
      " + 1, 'KOVO000001', 'BANK000020', 'FIRM0001', '20', 'USER01', 'USER01', '1', '1', "
      "'0100100', '', '100200300400', '1234', '000000', '20', '0000000010000', '20', "
      "'500600700800', '0', 'CMS0001', 'PAYEE' FROM seq_1_to_" +
      n);
}

void BM_AckUpdate(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  db::Connection& connection = *gConnection;
  try {
    // The framework calls this once per trial; fill only when the size changes.
    if (gFilledRows != rows) {
      fillRequests(connection, rows);
      gFilledRows = rows;
      gUpdates = 0;
    }
    const int today = std::min(rows, kRowsPerDay);
    std::int64_t& i = gUpdates;
    for (auto _ : state) {
      // Walk today's rows; each pass flips the flag so that every update changes its row.
      const std::int64_t seqNo = i % today + 1;
      const char* flag = (i / today) % 2 == 0 ? "2" : "1";
      const std::string sql = std::string("UPDATE GICHE SET SR_FLAG = '") + flag +
                              "' WHERE SeqNo = " + std::to_string(seqNo) + " AND SendDate = '" +
                              kToday + "'";
      if (connection.exec(sql) != 1) {
        state.SkipWithError("the update did not change exactly one row");
        break;
      }
      ++i;
    }
  } catch (const db::Error& e) {
    state.SkipWithError(e.what());
  }
  state.counters["rows"] = rows;
}

BENCHMARK(BM_AckUpdate)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->Arg(200000)
    ->MinWarmUpTime(0.2)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// The console output plus the cost per table size, for the closing ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const auto rows = run.counters.find("rows");
      if (rows != run.counters.end()) {
        costs_[static_cast<long>(rows->second.value)] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  const std::map<long, double>& costs() const { return costs_; }

 private:
  std::map<long, double> costs_;
};

}  // namespace
}  // namespace kovo

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  kovo::RatioReporter reporter;
  try {
    kovo::TestDatabase database;
    kovo::gConnection = &database.connection();
    benchmark::RunSpecifiedBenchmarks(&reporter);
    kovo::gConnection = nullptr;
  } catch (const kovo::db::Error& e) {
    std::fprintf(stderr, "ack_update_bench: %s (is the private server running? scripts/db start)\n",
                 e.what());
    return 1;
  }
  benchmark::Shutdown();
  const auto& costs = reporter.costs();
  if (costs.size() < 2) {
    std::fprintf(stderr, "ack_update_bench: fewer than two table sizes measured\n");
    return 1;
  }
  const auto& [smallRows, smallCost] = *costs.begin();
  const auto& [largeRows, largeCost] = *costs.rbegin();
  std::printf("ack update cost, %ld rows against %ld rows: ratio %.2f\n", largeRows, smallRows,
              largeCost / smallCost);
  return 0;
}
