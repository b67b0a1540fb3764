// Building queued messages from request rows (CreatSendData for general transfers) against a
// raw SELECT of the same rows: 10,000 GICHE rows of one user and today, built into 300-byte
// messages in the send queue, with the server's own running log writing its daily file. The
// baseline runs the builder's own statement and reads every row through the client library.
// Trials alternate; the ratio is the median of the trials' own ratios.
//
// Needs the private server (scripts/db start); run through scripts/bench.
//   send_build_bench [--rows=N] [--trials=N]

#include <QCoreApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/figure.h"
#include "bench/support/giche_rows.h"
#include "bench/support/median.h"
#include "server/builders/request_builders.h"
#include "server/core/send_queue.h"
#include "server/core/server_config.h"
#include "server/core/shared_settings.h"
#include "server/database/server_database.h"
#include "server/logging/server_log.h"
#include "tests/support/test_database.h"

namespace kovo::bench {
namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

int Run(int argc, char** argv, int rows, int trials) {
  QCoreApplication application(argc, argv);
  QTemporaryDir folder;
  TestDatabase database;
  const std::string today = TodayText();
  FillGicheRows(database.connection(), {rows, today, "1"});

  SharedSettings settings;
  settings.gbExePath = folder.path().toStdString() + "/";
  settings.gbToday = today;
  logging::ServerLog log(settings);
  database::ServerDatabase server;
  server.Mydb1().setSettings(database.settings());
  server.Mydb1().connect();
  ServerConfig config;
  config.Opt = "KOVO DEMO";
  SendQueue queue;
  builders::RequestBuilders builders(server, log, queue, config, settings);
  const SendRequest request{"0100100", "USER01", "1", std::to_string(rows), ""};
  // The builder's statement, as it expands it.
  const std::string statement =
      "SELECT * FROM GICHE WHERE cfmid = 'USER01' and SR_Flag = '1'  and SeqNo >= 1 and SeqNo <= " +
      std::to_string(rows) + " and SendDate = '" + today + "' ORDER BY seqno";

  std::vector<double> built, selected;
  for (int trial = 1; trial <= trials; ++trial) {
    auto start = Clock::now();
    db::Result result = server.Mydb1().query(statement);
    std::uint64_t read = 0;
    while (result.next()) ++read;
    selected.push_back(SecondsSince(start));
    if (read != static_cast<std::uint64_t>(rows)) throw std::runtime_error("rows missing");

    queue.Clear();
    start = Clock::now();
    const bool ok = builders.CreatSendData(request);
    built.push_back(SecondsSince(start));
    if (!ok || queue.size() != static_cast<std::size_t>(rows))
      throw std::runtime_error("the builder did not queue every row");
    std::printf("trial %d: raw SELECT %.1f ms, CreatSendData %.1f ms\n", trial,
                selected.back() * 1e3, built.back() * 1e3);
    std::fflush(stdout);
  }
  const double build = Median(built);
  const double select = Median(selected);
  PrintFigure("CreatSendData, " + std::to_string(rows) + " GICHE rows into queued messages",
              Rate(rows / build, "rows/s"), "raw SELECT " + Rate(rows / select, "rows/s"),
              MedianRatio(selected, built), 0.5);
  return 0;
}

}  // namespace
}  // namespace kovo::bench

int main(int argc, char** argv) {
  int rows = 10000;
  int trials = 5;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.starts_with("--rows=")) rows = std::max(1, std::atoi(argument.c_str() + 7));
    if (argument.starts_with("--trials=")) trials = std::max(1, std::atoi(argument.c_str() + 9));
  }
  try {
    return kovo::bench::Run(argc, argv, rows, trials);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "send_build_bench: %s (is the private server running? scripts/db start)\n",
                 e.what());
    return 1;
  }
}
