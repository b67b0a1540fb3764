// What peers send, as it reaches the daily log file: the client link and the receive link write
// their lines through the server's running log into a program folder of the test's own. Every
// line a peer's text makes is one line of the file, whatever bytes the text holds.

#include <gtest/gtest.h>

#include <QTest>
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
#include "tests/support/recording_log.h"
#include "tests/support/test_application.h"
#include "tests/support/test_database.h"
#include "tests/support/wait_for.h"

namespace kovo {
namespace {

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

}  // namespace
}  // namespace kovo
