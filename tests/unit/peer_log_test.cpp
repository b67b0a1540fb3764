// What peers send, as it reaches the daily log file: the client link and the receive link write
// their lines through the server's running log into a program folder of the test's own. Every
// line a peer's text makes is one line of the file, whatever bytes the text holds.

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/text.h"
#include "server/clients/client_link.h"
#include "server/core/server_config.h"
#include "server/core/shared_settings.h"
#include "server/links/receive_link.h"
#include "server/logging/daily_log_file.h"
#include "server/logging/server_log.h"
#include "tests/peers/client_peer.h"
#include "tests/peers/upstream_delivery.h"
#include "tests/support/idle_connections.h"
#include "tests/support/recording_log.h"
#include "tests/support/test_application.h"
#include "tests/support/test_database.h"
#include "tests/support/wait_for.h"

namespace kovo {
namespace {

std::string Repeated(const std::string& text, int times) {
  std::string repeated;
  for (int i = 0; i < times; ++i) repeated += text;
  return repeated;
}

void Send(int fd, const std::string& bytes) {
  ::send(fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
}

// Reads and drops what the server sent on `fd`: a flooding user that reads its answers.
void Drain(int fd) {
  char buffer[65536];
  while (::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
  }
}

class DropBatches final : public links::BatchProcessor {
 public:
  void ProcessRecvList(links::ReceivedMessages& recvList,
                       const std::function<void()>& entryRemoved) override {
    while (!recvList.empty()) {
      recvList.pop_front();
      entryRemoved();
    }
  }
};

class PeerLogTest : public ::testing::Test {
 protected:
  PeerLogTest() {
    TestCoreApplication();
    settings_.gbExePath = home_.path() + "/";
    settings_.gbToday = "20240315";
    config_.Up_TransPort = 0;  // any free ports
    config_.RecvPort = 0;
    RecordingLog resolving;
    receive_.SetAllowedPeers(links::ReceivePeers::Resolve("127.0.0.1", {}, resolving));
    EXPECT_TRUE(clients_.Open());
    EXPECT_TRUE(receive_.Open());
  }

  std::string DailyFile() const {
    std::ifstream file(logging::DailyLogFileName(settings_.gbExePath, settings_.gbToday),
                       std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }
  // The lines of the daily file, without their CR LF.
  std::vector<std::string> FileLines() const {
    std::vector<std::string> lines;
    const std::string content = DailyFile();
    for (std::size_t start = 0; start < content.size();) {
      std::size_t end = content.find("\r\n", start);
      if (end == std::string::npos) end = content.size();
      lines.push_back(content.substr(start, end - start));
      start = end + 2;
    }
    return lines;
  }

  std::unique_ptr<peers::ClientPeer> Connect() {
    auto peer = std::make_unique<peers::ClientPeer>();
    peer->ConnectTo("127.0.0.1", clients_.serverPort());
    EXPECT_TRUE(WaitFor([&] { return peer->connected(); }));
    return peer;
  }

  TestConfigFolder home_;
  SharedSettings settings_;
  logging::ServerLog log_{settings_};
  ServerConfig config_;
  DropBatches processor_;
  clients::ClientLink clients_{log_, settings_, config_};
  links::ReceiveLink receive_{log_, config_, processor_};
};

// A frame, a ping and error packets on either link that hold CR LF and a line made up to look
// like the server's own: each adds exactly its own lines, with the breaks written as \x0D\x0A.
// So does a line any other part of the server writes with such text in it (a statement, a user
// id).
TEST_F(PeerLogTest, TextHoldingLineBreaksAddsOnlyItsOwnLines) {
  const std::string forged = "\r\n[ 1999:01:01 00:00:00 ][" + "사용자 접속 : forged"_cp949 + "]";
  std::string otherService(300, ' ');
  otherService.replace(12, 3, "ABC");
  otherService.replace(120, forged.size(), forged);
  const auto fromClient = [this](const std::string& bytes) {
    return [this, bytes] {
      auto peer = Connect();
      peer->SendRaw(bytes);
      peer->Disconnect();  // unframed text is complete at the close
      WaitFor([&] { return peer->closed(); });
    };
  };
  struct Case {
    const char* what;
    std::function<void()> send;
    std::size_t lines;
  };
  const Case cases[] = {
      {"a frame", fromClient("\x02Z" + forged + "\x03"), 1},
      {"a ping", fromClient("PINGkim" + forged), 2},  // the text, and "PING Accepted"
      {"an error packet", fromClient("junk" + forged), 2},
      {"a message of another service",
       [&] {
         peers::UpstreamDelivery network;
         network.Deliver("127.0.0.1", receive_.serverPort(), {{otherService}});
         WaitFor([&] { return network.done(); });
       },
       1},
      {"a line of another part", [&] { log_.AddLog("statement : " + forged); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t before = FileLines().size();
    c.send();
    WaitFor([&] { return FileLines().size() >= before + c.lines; });
    QTest::qWait(50);
    const std::vector<std::string> lines = FileLines();
    ASSERT_EQ(lines.size(), before + c.lines);
    for (std::size_t i = before; i < lines.size(); ++i) {
      EXPECT_TRUE(lines[i].starts_with("[ ")) << lines[i];
      EXPECT_NE(lines[i].find("\\x0D\\x0A"), std::string::npos) << lines[i];
    }
  }
  for (const std::string& line : FileLines()) EXPECT_FALSE(line.starts_with("[ 1999")) << line;
}

// Four floods on the client link at once: two thousand connections one after another, each
// sending one 4,000-byte packet without STX or ETX; a connection that never logs in sending empty
// frames; a user calling an absent approver, a thousand calls a write; a user pinging, a thousand
// pings a write. The daily log grows by less than 200 kB, while the login, the pings and the call
// of users who behave are logged as before.
TEST_F(PeerLogTest, FloodsGrowTheDailyLogByLittleWhileUsersAreLoggedAsBefore) {
  const std::size_t before = DailyFile().size();
  IdleConnections flooders(clients_.serverPort(), 3);
  ASSERT_TRUE(WaitFor([&] { return flooders.Connected(); }));
  const int emptyFrames = flooders.fds()[0];
  const int caller = flooders.fds()[1];
  const int pinger = flooders.fds()[2];
  Send(caller,
       "\x02"
       "Cflood1    SR0\x03");
  Send(pinger,
       "\x02"
       "Cflood2    SR0\x03");
  ASSERT_TRUE(WaitFor([&] { return clients_.PersonList().size() == 2; }));
  QTimer flood;
  QObject::connect(&flood, &QTimer::timeout, [&] {
    Send(emptyFrames, Repeated("\x02\x03", 1000));
    Send(caller, Repeated("\x02"
                          "Fnobody\x03",
                          1000));
    Send(pinger, Repeated("PINGflood2\x02\x03", 1000));
    Drain(caller);
    Drain(pinger);
  });
  flood.start(10);

  const auto logIn = [&](const std::string& userId) {
    auto user = Connect();
    user->Login(userId, '0');
    EXPECT_TRUE(WaitFor([&] { return user->frames().size() == 2; })) << userId;
    return user;
  };
  auto kim = logIn("kim");
  auto lee = logIn("lee");
  const std::string packet(4000, 'x');
  for (int batch = 0; batch < 40; ++batch) {
    IdleConnections connections(clients_.serverPort(), 50);
    ASSERT_TRUE(WaitFor([&] { return connections.Connected(); }));
    connections.SendToEach(packet);
  }
  kim->SendPing();
  kim->CallApprover("lee");
  ASSERT_TRUE(WaitFor([&] { return lee->approverCalls() == 1; }));
  QTest::qWait(1000);
  flood.stop();
  QTest::qWait(200);

  const std::string file = DailyFile();
  EXPECT_LT(file.size() - before, 200u * 1000u);
  const std::vector<std::string> lines = FileLines();
  const auto logged = [&](const std::string& text) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.ends_with("][" + text + "]"); });
  };
  for (const std::string& text : std::vector<std::string>{
           "사용자 접속 : kim"_cp949, "rcvtext : \\x02Ckim       SR0\\x03", "userid  : lee",
           "kim        PING Accepted", "SERVER ---> CLIENT(승인자): lee : \\x02FY\\x03"_cp949}) {
    EXPECT_TRUE(logged(text)) << text;
  }
}

}  // namespace
}  // namespace kovo
