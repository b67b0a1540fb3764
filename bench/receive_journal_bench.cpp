// What the receive journal costs a message: the same messages delivered over loopback to the
// receive link, each answered "1111", with the journal (synced before the replies) and without
// it. Two peers: one that waits for each reply before the next message (one sync per message),
// and one that writes the whole batch at once (the messages of one read share one sync).
// Prints the time per message of each case and the journal's cost and ratio.
//
// Runs without the database: the batch is only received and answered, never processed.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <cstdio>
#include <string>
#include <thread>

#include "server/core/server_config.h"
#include "server/links/receive_journal.h"
#include "server/links/receive_link.h"
#include "tests/support/recording_log.h"

namespace kovo {
namespace {

constexpr int kMessages = 2000;

class KeepEverything final : public links::BatchProcessor {
 public:
  void ProcessRecvList(links::ReceivedMessages&, const std::function<void()>&) override {}
};

std::string Message(int seqNo) {
  protocol::Message message;
  message.setService("QX2");
  message.setMessageCode(110100);
  message.setSeqNo(std::to_string(seqNo % 1000000));
  return message.bytes();
}

bool ReadExactly(int fd, std::size_t bytes) {
  std::string buffer(bytes, '\0');
  std::size_t got = 0;
  while (got < bytes) {
    const ssize_t n = ::read(fd, buffer.data() + got, bytes - got);
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

// The network's side on a thread of its own: all messages on one connection, either each after
// the reply to the one before, or all at once; then every reply read.
bool Deliver(quint16 port, bool pipelined) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return false;
  bool ok = true;
  if (pipelined) {
    std::string all;
    for (int i = 1; i <= kMessages; ++i) all += Message(i);
    ok = ::send(fd, all.data(), all.size(), 0) == static_cast<ssize_t>(all.size()) &&
         ReadExactly(fd, 4u * kMessages);
  } else {
    for (int i = 1; i <= kMessages && ok; ++i) {
      const std::string message = Message(i);
      ok = ::send(fd, message.data(), message.size(), 0) == 300 && ReadExactly(fd, 4);
    }
  }
  ::close(fd);
  return ok;
}

// Microseconds per message from the first write to the last reply; negative on failure.
double MicrosecondsPerMessage(links::ReceiveJournal* journal, bool pipelined) {
  RecordingLog log;
  ServerConfig config;
  KeepEverything processor;
  links::ReceiveLink link(log, config, processor);
  link.SetAllowedPeers(links::ReceivePeers::Resolve("127.0.0.1", {}, log));
  link.SetJournal(journal);
  if (!link.Open()) return -1;
  // A real event loop, as the server runs: it waits in poll, never in a test's sleep.
  QEventLoop loop;
  bool ok = false;
  QElapsedTimer timer;
  timer.start();
  std::thread network([&] {
    ok = Deliver(link.serverPort(), pipelined);
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec();
  const double elapsed = static_cast<double>(timer.nsecsElapsed()) / 1000.0 / kMessages;
  network.join();
  return ok ? elapsed : -1;
}

}  // namespace
}  // namespace kovo

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  QTemporaryDir folder;
  kovo::RecordingLog log;
  kovo::links::ReceiveJournal journal(folder.path().toStdString() + "/Journal", log);
  journal.Open();
  int status = 0;
  for (const bool pipelined : {false, true}) {
    kovo::MicrosecondsPerMessage(nullptr, pipelined);  // warm-up
    const double without = kovo::MicrosecondsPerMessage(nullptr, pipelined);
    const double with = kovo::MicrosecondsPerMessage(&journal, pipelined);
    if (without <= 0 || with <= 0) {
      std::fprintf(stderr, "receive_journal_bench: a delivery failed\n");
      status = 1;
      continue;
    }
    std::printf(
        "receive link, %d messages %s: %.1f us per message without the journal, %.1f us "
        "with it; the journal costs %.1f us per message (ratio %.2f)\n",
        kovo::kMessages, pipelined ? "written at once" : "each after its reply", without, with,
        with - without, with / without);
  }
  return status;
}
