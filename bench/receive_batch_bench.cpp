// A received batch of transfer answers (0110100), from the first byte on the receive link to
// every row stored, against the raw limit: the same UPDATE statements sent through the mariadb
// client, one after another, to the same server. The server runs as a process, headless, with
// its receive journal on disk; the network's side is a blocking socket. Two deliveries:
//  - written at once: the peer writes the whole batch and then reads the replies, so the
//    messages of one read share one journal sync (the goal is measured on this one);
//  - each after its reply: the peer waits for every "1111"; each reply waits for its message's
//    own sync, so the batch takes at least one sync per message, whatever the server does. Only
//    the first --paced messages (500) go this way, to keep the run short; no goal.
// Trials of the three alternate; the ratio is the median of the trials' own ratios.
//
// Needs the private server (scripts/db start); run through scripts/bench.
//   receive_batch_bench [--messages=N] [--paced=N] [--trials=N]

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/child_process.h"
#include "bench/support/figure.h"
#include "bench/support/giche_rows.h"
#include "bench/support/loopback_connection.h"
#include "bench/support/median.h"
#include "bench/support/server_process.h"
#include "server/protocol/message.h"
#include "tests/support/network_message.h"
#include "tests/support/test_database.h"

namespace kovo::bench {
namespace {

using Clock = std::chrono::steady_clock;

std::string SeqNoText(int seqNo) {
  std::string digits = std::to_string(seqNo % 1000000);
  return std::string(6 - digits.size(), '0') + digits;
}

// The network's successful answer to general transfer `seqNo` of `today`.
std::string TransferAnswer(int seqNo, const std::string& today) {
  protocol::Message message =
      NetworkMessage(110100, SeqNoText(seqNo), {.sendDate = today, .sendTime = "100000"});
  message.writeText(164, 1, "+");
  message.writeNumber(165, 13, std::to_string(1000 * seqNo));
  return message.bytes();
}

// The statement the answer handler sends for that answer.
std::string HandlerUpdate(int seqNo, const std::string& today) {
  const std::string remain = std::to_string(1000 * seqNo);
  return "UPDATE GICHE SET ErrCode = '0000', Sign = '+', Remain = '" +
         std::string(13 - remain.size(), '0') + remain +
         "', Fee = '', TaProcNo = '', TaErrFee = '', TaErrPrice = '', TaErrMoney = '', SR_FLAG = "
         "'4', ReceiveDate = '" +
         today + "', ReceiveTime = '101500' WHERE SeqNo = " + SeqNoText(seqNo) +
         " and SendDate = '" + today + "';\n";
}

class Bench {
 public:
  Bench(int messages, int paced, int trials)
      : messages_(messages), paced_(std::min(paced, messages)), trials_(trials) {}

  int Run() {
    db::Connection& connection = database_.connection();
    const std::vector<unsigned short> ports = FreePorts(3);
    const unsigned short recvPort = ports.at(0);
    connection.exec(
        "INSERT INTO config (SERVERIP, NORVAID, TRANSPORT, RECVPORT, UP_TRANSPORT) VALUES "
        "('127.0.0.1', 'KOVO000001', '" +
        std::to_string(ports.at(2)) + "', '" + std::to_string(recvPort) + "', '0')");
    FillGicheRows(connection, {messages_, today_, "2"});

    std::string batch;
    std::ofstream statements(statementsFile_, std::ios::binary);
    for (int seqNo = 1; seqNo <= messages_; ++seqNo) {
      batch += TransferAnswer(seqNo, today_);
      statements << HandlerUpdate(seqNo, today_);
    }
    statements.close();

    ServerProcess server(database_.settings(), ports.at(1));
    server.Start(recvPort);

    std::vector<double> raw, atOnce, paced;
    for (int trial = 1; trial <= trials_; ++trial) {
      ResetRows();
      raw.push_back(messages_ / TimeMariadbClient(Target(), "", statementsFile_));
      CheckStored(messages_);
      ResetRows();
      atOnce.push_back(messages_ / Deliver(recvPort, batch, messages_, false));
      ResetRows();
      paced.push_back(paced_ / Deliver(recvPort, batch, paced_, true));
      std::printf(
          "trial %d: mariadb client %6.0f statements/s; server, written at once %6.0f "
          "answers/s, each after its reply %6.0f answers/s\n",
          trial, raw.back(), atOnce.back(), paced.back());
      std::fflush(stdout);
    }
    const double limit = Median(raw);
    const std::string baseline = "the same UPDATEs raw " + Rate(limit, "/s");
    const std::string what = "received batch of " + std::to_string(messages_) +
                             " transfer answers, first byte to every row stored";
    PrintFigure(what + " (written at once)", Rate(Median(atOnce), "answers/s"), baseline,
                MedianRatio(atOnce, raw), 0.5);
    PrintFigure("the first " + std::to_string(paced_) + " of them, each sent after its reply",
                Rate(Median(paced), "answers/s"), baseline, MedianRatio(paced, raw), std::nullopt);
    std::printf(
        "each after its reply: every \"1111\" waits for its own journal sync (durable before the "
        "reply), so that delivery is bound by one sync per message\n");
    std::filesystem::remove(statementsFile_);
    return 0;
  }

 private:
  MariadbTarget Target() const {
    const db::Settings& s = database_.settings();
    return {s.host, s.port, s.user, s.database};
  }

  void ResetRows() {
    database_.connection().exec(
        "UPDATE giche SET sr_flag = '2', ErrCode = NULL, Sign = NULL, Remain = NULL, "
        "ReceiveDate = NULL, ReceiveTime = NULL");
  }

  void CheckStored(int messages) {
    const auto stored = QueryRows(database_.connection(),
                                  "SELECT COUNT(*) FROM giche WHERE sr_flag = '4' AND Remain = "
                                  "LPAD(SeqNo * 1000, 13, '0')");
    if (stored != std::vector<std::string>{std::to_string(messages)})
      throw std::runtime_error("not every answer was stored: " + stored.at(0));
  }

  // Seconds from the first byte written to the last answer's row stored: the first `messages`
  // of the batch.
  double Deliver(unsigned short port, const std::string& batch, int messages, bool paced) {
    db::Connection watcher(database_.settings());
    watcher.connect();
    const std::string last = "SELECT sr_flag FROM giche WHERE SendDate = '" + today_ +
                             "' AND SeqNo = " + std::to_string(messages);
    LoopbackConnection network(port);
    const auto start = Clock::now();
    bool ok = true;
    if (paced) {
      for (int i = 0; i < messages && ok; ++i) {
        ok = network.WriteAll(std::string_view(batch).substr(i * 300, 300)) &&
             network.ReadExactly(4);
      }
    } else {
      bool replied = false;
      std::thread replies([&] { replied = network.ReadExactly(4u * messages); });
      ok = network.WriteAll(batch);
      replies.join();
      ok = ok && replied;
    }
    network.Close();
    if (!ok) throw std::runtime_error("the receive link did not answer every message");
    for (;;) {
      db::Result row = watcher.query(last);
      if (row.next() && row.value(0) == "4") break;
      if (Clock::now() - start > std::chrono::minutes(5))
        throw std::runtime_error("the batch was not stored within 5 minutes");
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    CheckStored(messages);
    return seconds;
  }

  const int messages_;
  const int paced_;
  const int trials_;
  const std::string today_ = TodayText();
  const std::string statementsFile_ =
      (std::filesystem::temp_directory_path() /
       ("receive_batch_bench_" + std::to_string(::getpid()) + ".sql"))
          .string();
  TestDatabase database_;
};

}  // namespace
}  // namespace kovo::bench

int main(int argc, char** argv) {
  int messages = 10000;
  int paced = 500;
  int trials = 3;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.starts_with("--messages="))
      messages = std::clamp(std::atoi(argument.c_str() + 11), 1, 999999);
    if (argument.starts_with("--paced=")) paced = std::max(1, std::atoi(argument.c_str() + 8));
    if (argument.starts_with("--trials=")) trials = std::max(1, std::atoi(argument.c_str() + 9));
  }
  try {
    kovo::bench::Bench bench(messages, paced, trials);
    return bench.Run();
  } catch (const std::exception& e) {
    std::fprintf(stderr,
                 "receive_batch_bench: %s (is the private server running? scripts/db start)\n",
                 e.what());
    return 1;
  }
}
