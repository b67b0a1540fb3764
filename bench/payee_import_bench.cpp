// Rate of the payee import (a 9,999-record file into table daesang, one autocommitted INSERT
// per record, as the tool runs it) against the raw baseline of the same rows sent as one
// multi-row INSERT to the same server. Two further runs show where the import's time goes:
// reading and parsing the file alone, and the same one-row INSERTs inside one transaction (the
// difference to the import is the per-statement commit; the rest is one round trip and one
// statement per row).
//
// Needs the private server (scripts/db start); run through scripts/bench.

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "payee_import/daesang_statements.h"
#include "payee_import/payee_file.h"
#include "payee_import/payee_import_tool.h"
#include "tests/support/payee_files.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_database.h"

namespace kovo {
namespace {

constexpr int kRecords = 9999;

struct Fixture {
  TestDatabase database;
  payee::Tdm dm;
  std::string file;
  std::vector<payee::PayeeRecord> records;
  std::string multiRowInsert;
};
Fixture* gFixture = nullptr;

void emptyTable(benchmark::State& state) {
  state.PauseTiming();
  gFixture->database.connection().exec("TRUNCATE TABLE daesang");
  state.ResumeTiming();
}

void countRows(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * kRecords);
  const auto rows = QueryRows(gFixture->database.connection(), "SELECT COUNT(*) FROM daesang");
  if (rows != std::vector<std::string>{std::to_string(kRecords)}) {
    state.SkipWithError("the table does not hold every record");
  }
}

void BM_Import(benchmark::State& state) {
  ScriptedDialogs dialogs;
  ScopedDialogs useDialogs(dialogs);
  payee::PayeeImportTool tool(gFixture->dm, [](const std::string&) {});
  tool.chooseFile = [](const std::string&) { return gFixture->file; };
  for (auto _ : state) {
    emptyTable(state);
    tool.btn_filereadClick();
  }
  countRows(state);
}

void BM_MultiRowInsert(benchmark::State& state) {
  for (auto _ : state) {
    emptyTable(state);
    gFixture->database.connection().exec(gFixture->multiRowInsert);
  }
  countRows(state);
}

void BM_ReadFileOnly(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(payee::ReadPayeeFile(gFixture->file, [](const std::string&) {}));
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_OneRowInsertsInOneTransaction(benchmark::State& state) {
  db::Connection& connection = gFixture->dm.db();
  for (auto _ : state) {
    emptyTable(state);
    connection.exec("BEGIN");
    for (const payee::PayeeRecord& record : gFixture->records) {
      connection.exec(payee::InsertDaesangSql(connection, record));
    }
    connection.exec("COMMIT");
  }
  countRows(state);
}

BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_MultiRowInsert)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadFileOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OneRowInsertsInOneTransaction)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// The console output plus each run's records per second, for the closing lines.
class RateReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const auto rate = run.counters.find("items_per_second");
      if (rate != run.counters.end()) rates_[run.run_name.function_name] = rate->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  double rate(const std::string& name) const {
    const auto found = rates_.find(name);
    return found == rates_.end() ? 0 : found->second;
  }

 private:
  std::map<std::string, double> rates_;
};

}  // namespace
}  // namespace kovo

int main(int argc, char** argv) {
  using namespace kovo;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RateReporter reporter;
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("payee_import_bench_" + std::to_string(::getpid()) + ".dat");
  try {
    Fixture fixture;
    fixture.file = file.string();
    WriteBinaryFile(fixture.file, PayeeFileBytes(payee::kRecord51, NumberedPayees(kRecords)));
    fixture.records = payee::ReadPayeeFile(fixture.file, [](const std::string&) {}).records;
    db::Connection& connection = fixture.database.connection();
    fixture.multiRowInsert = "insert into daesang(Name, BankID, BankNo, ResidentNo) values ";
    for (const payee::PayeeRecord& record : fixture.records) {
      if (&record != &fixture.records.front()) fixture.multiRowInsert += ",";
      fixture.multiRowInsert += "(" + connection.quote(record.name) + "," +
                                connection.quote(record.bankCode) + "," +
                                connection.quote(payee::StripChar(record.account, '-')) + "," +
                                connection.quote(record.residentNo) + ")";
    }
    // The tool's connection, as its login opens it.
    const db::Settings& settings = fixture.database.settings();
    fixture.dm.db().setSettings(settings);
    fixture.dm.db().connect();
    gFixture = &fixture;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    gFixture = nullptr;
  } catch (const std::exception& e) {
    std::filesystem::remove(file);
    std::fprintf(stderr,
                 "payee_import_bench: %s (is the private server running? scripts/db start)\n",
                 e.what());
    return 1;
  }
  std::filesystem::remove(file);
  benchmark::Shutdown();

  const double import = reporter.rate("BM_Import");
  const double multiRow = reporter.rate("BM_MultiRowInsert");
  if (import <= 0 || multiRow <= 0) {
    std::fprintf(stderr, "payee_import_bench: the import or the baseline was not measured\n");
    return 1;
  }
  std::printf(
      "payee import: %.0f records/s; one multi-row INSERT of the same rows: %.0f rows/s; "
      "ratio %.3f\n",
      import, multiRow, import / multiRow);
  // Microseconds per record of each run: where the import's time goes.
  const auto micros = [&](const char* name) {
    const double rate = reporter.rate(name);
    return rate > 0 ? 1e6 / rate : 0.0;
  };
  std::printf(
      "per record: import %.1f us = reading the file %.2f us + one-row INSERT in one "
      "transaction %.1f us + its own commit %.1f us; multi-row INSERT %.1f us\n",
      micros("BM_Import"), micros("BM_ReadFileOnly"), micros("BM_OneRowInsertsInOneTransaction"),
      micros("BM_Import") - micros("BM_OneRowInsertsInOneTransaction") - micros("BM_ReadFileOnly"),
      micros("BM_MultiRowInsert"));
  return 0;
}
