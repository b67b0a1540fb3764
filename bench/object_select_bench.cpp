// Rows per second of a large select through the object service against the mariadb client's
// own batch mode on the same statement and server, and what the call costs the server in
// memory. 100,000 general-transfer rows; the server runs as a process, headless, and a client
// of the simplest kind (one blocking socket) sends the call and reads the answer line to its
// end. Trials of the object service and of `mariadb -B` alternate, so a machine that gets busier
// or quieter meanwhile weighs on both alike; the ratio is the median of the trials' own ratios.
//
// Needs the private server (scripts/db start); run through scripts/bench.
//   object_select_bench [--rows=N] [--trials=N]

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/child_process.h"
#include "bench/support/figure.h"
#include "bench/support/giche_rows.h"
#include "bench/support/median.h"
#include "bench/support/object_caller.h"
#include "bench/support/server_process.h"
#include "tests/support/test_database.h"

namespace kovo::bench {
namespace {

constexpr const char* kStatement = "SELECT * FROM GICHE";

struct Call {
  const char* method;
  std::string params;  // the JSON array's inside
  const char* what;
};

// The answer holds the whole result: every row, and no error.
void CheckAnswer(const std::string& line, int rows) {
  const QJsonObject answer =
      QJsonDocument::fromJson(QByteArray(line.data(), static_cast<qsizetype>(line.size())))
          .object();
  const QJsonArray result = answer.value("result").toObject().value("rows").toArray();
  if (answer.contains("error") || result.size() != rows) {
    throw std::runtime_error("the answer does not hold every row: " + line.substr(0, 300));
  }
}

int Run(int rows, int trials) {
  TestDatabase database;
  FillGicheRows(database.connection(), {rows, "20240630", "4"});
  const db::Settings& settings = database.settings();
  const MariadbTarget target{settings.host, settings.port, settings.user, settings.database};

  const unsigned short port = FreePorts(1).at(0);
  ServerProcess server(settings, port);
  server.Start(port);
  ObjectCaller client(port, server.RegistryFile());
  client.Time("cms_select1",
              "\"SELECT 1\"");  // the object and its database connection exist from here
  std::this_thread::sleep_for(std::chrono::milliseconds(500));

  const std::string quoted = std::string("\"") + kStatement + "\"";
  const Call calls[] = {
      {"cms_select1", quoted, "cms_select1"},
      {"cms_select2", quoted, "cms_select2"},
      {"AS_GetRecords", "\"dspselect1\"," + quoted, "provider records (AS_GetRecords)"},
  };

  // Memory of the first call: the peak while it runs and what stays once it is answered.
  const long long before = ResidentBytes(server.pid());
  ResetPeak(server.pid());
  std::string line;
  std::size_t answerBytes = 0;
  const double first = client.Time(calls[0].method, calls[0].params, &answerBytes, &line);
  const long long peak = PeakResidentBytes(server.pid());
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const long long after = ResidentBytes(server.pid());
  CheckAnswer(line, rows);
  line = std::string();
  std::printf(
      "first cms_select1: %.2f s, answer %zu bytes; server memory %s before, %s at the "
      "peak, %s after\n",
      first, answerBytes, Bytes(before).c_str(), Bytes(peak).c_str(), Bytes(after).c_str());

  for (const Call& call : calls) {
    std::vector<double> baseline, service;
    for (int trial = 1; trial <= trials; ++trial) {
      baseline.push_back(rows / TimeMariadbClient(target, kStatement));
      std::size_t bytes = 0;
      service.push_back(rows / client.Time(call.method, call.params, &bytes));
      std::printf("%s trial %d: mariadb -B %8.0f rows/s, object service %8.0f rows/s\n", call.what,
                  trial, baseline.back(), service.back());
      std::fflush(stdout);
    }
    const double rate = Median(service);
    const double raw = Median(baseline);
    PrintFigure(call.what + std::string(", ") + std::to_string(rows) + " GICHE rows",
                Rate(rate, "rows/s"), "mariadb -B " + Rate(raw, "rows/s"),
                MedianRatio(service, baseline), 0.5);
  }

  const double growth = static_cast<double>(peak - before);
  PrintFigure("server memory growth during that select", Bytes(growth),
              "its answer as text " + Bytes(static_cast<double>(answerBytes)),
              static_cast<double>(answerBytes) / std::max(growth, 1.0), 1.0);
  PrintFigure("server memory after that select", Bytes(static_cast<double>(after)),
              "before it " + Bytes(static_cast<double>(before)),
              static_cast<double>(before) / static_cast<double>(after), 0.95);
  return 0;
}

}  // namespace
}  // namespace kovo::bench

int main(int argc, char** argv) {
  int rows = 100000;
  int trials = 3;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.starts_with("--rows=")) rows = std::max(1, std::atoi(argument.c_str() + 7));
    if (argument.starts_with("--trials=")) trials = std::max(1, std::atoi(argument.c_str() + 9));
  }
  try {
    return kovo::bench::Run(rows, trials);
  } catch (const std::exception& e) {
    std::fprintf(stderr,
                 "object_select_bench: %s (is the private server running? scripts/db start)\n",
                 e.what());
    return 1;
  }
}
