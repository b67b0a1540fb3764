// Peers of other hosts on the receive port: a forged "0000" answer to a waiting transfer from an
// address that is not the network's gets no "1111", is not journaled or stored, and the log
// names the address (once a minute per address, with a count). The network's own address
// (table config's SERVERIP, also as a host name) and the addresses of LIMITS RECV_ALLOW ("*":
// all) are served; a SERVERIP saved in the network window counts at once. 127.0.0.2 and
// 127.0.0.3 are loopback aliases that play other hosts.

#include <gtest/gtest.h>

#include <QStringList>
#include <QTest>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "admin/network/network_config_window.h"
#include "platform/ini.h"
#include "server/app/headless_screen.h"
#include "server/app/server_core.h"
#include "server/logging/server_log.h"
#include "tests/db/road_fixture.h"
#include "tests/peers/upstream_delivery.h"
#include "tests/support/wait_for.h"

namespace kovo::app {
namespace {

constexpr const char* kRefused = "Receive connection refused, address not allowed : ";

class ReceivePeersTest : public RoadFixture {
 protected:
  // The network window is a widget; the application object must be the first one made.
  static void SetUpTestSuite() { TestGuiApplication(); }

  // A server whose config row names `serverIp`, with RECV_ALLOW `recvAllow` ("" for none) and
  // transfers 1-20 waiting for their answers.
  void StartServer(const std::string& serverIp, const std::string& recvAllow) {
    if (!setUp_) {
      SetUpServer("300");
      Exec("INSERT INTO giche (SendDate, SeqNo, SR_Flag, CFMID) SELECT '" + std::string(kToday) +
           "', seq, '2', 'USER01' FROM seq_1_to_20");
      setUp_ = true;
    } else {
      WriteConfigIni("300");
    }
    Exec("UPDATE config SET SERVERIP = " + database_.connection().quote(serverIp));
    if (!recvAllow.empty()) {
      IniFile(folder_.configIniPath()).writeString("LIMITS", "RECV_ALLOW", recvAllow);
    }
    core_ = std::make_unique<ServerCore>();
    QObject::connect(&core_->log(), &logging::ServerLog::linesAdded,
                     [this](const QStringList& lines) { lines_ += lines; });
    screen_ = std::make_unique<HeadlessScreen>(*core_);
    screen_->Start();
    ASSERT_TRUE(core_->running());
  }

  void StopServer() {
    if (core_) core_->ShutDown();
    screen_.reset();
    core_.reset();
    lines_.clear();
  }
  void TearDown() override { StopServer(); }

  // The network's "0000" answer to transfer `seqNo`, delivered from `from`: true when it was
  // answered "1111" and stored, false when it was refused without a reply and nothing changed.
  bool Delivered(const std::string& from, int seqNo) {
    const auto journalBytes = JournalBytes();
    peers::UpstreamDelivery network;
    network.SetLocalAddress(QHostAddress(QString::fromStdString(from)));
    network.Deliver(
        "127.0.0.1", recvPort_,
        {{TransferAnswer(std::to_string(seqNo), "0000", "0000000001000", "  0000000")}});
    EXPECT_TRUE(WaitFor([&] { return network.done(); }, kWaitMs));
    if (network.replies() == std::vector<std::string>{"1111"}) {
      EXPECT_TRUE(WaitFor([&] { return RowOf("giche", seqNo, "SR_Flag") == "4"; }, kWaitMs));
      return true;
    }
    EXPECT_TRUE(network.replies().empty());
    EXPECT_TRUE(network.closed());
    QTest::qWait(100);  // the server would store what it took within this
    EXPECT_EQ(RowOf("giche", seqNo, "SR_Flag"), "2");
    EXPECT_EQ(JournalBytes(), journalBytes);
    EXPECT_TRUE(core_->receiveLink().RecvList().empty());
    return false;
  }

  std::uintmax_t JournalBytes() const {
    std::error_code error;
    const auto bytes = std::filesystem::file_size(folder_.path() + "/Journal/receive.jnl", error);
    return error ? 0 : bytes;
  }

  int Logged(const std::string& text) const {
    const QString wanted = QString::fromStdString(text);
    int count = 0;
    for (const QString& line : lines_) count += line.contains(wanted) ? 1 : 0;
    return count;
  }

  std::string StoredServerIp() {
    return QueryRows(database_.connection(), "SELECT SERVERIP FROM config").at(0);
  }

  bool setUp_ = false;
  std::unique_ptr<ServerCore> core_;
  std::unique_ptr<HeadlessScreen> screen_;
  QStringList lines_;
};

TEST_F(ReceivePeersTest, OnlyTheNetworksAddressAndTheAllowedOnesAreServed) {
  struct Case {
    const char* serverIp;
    const char* recvAllow;
    const char* from;
    bool served;
    const char* logLine;  // "" for none
  };
  const Case cases[] = {
      {"127.0.0.1", "", "127.0.0.1", true, ""},
      {"127.0.0.1", "", "127.0.0.2", false,
       "Receive connection refused, address not allowed : 127.0.0.2"},
      {"localhost", "", "127.0.0.1", true, ""},
      {"localhost", "", "127.0.0.2", false, ""},
      {"127.0.0.1", " 127.0.0.3 , 127.0.0.2", "127.0.0.2", true, ""},
      {"127.0.0.1", "127.0.0.3", "127.0.0.2", false, ""},
      {"127.0.0.1", "*", "127.0.0.2", true, ""},
      {"no-such-host.invalid", "", "127.0.0.1", false,
       "Receive link : SERVERIP no-such-host.invalid not resolved ("},
      {"no-such-host.invalid", "127.0.0.1", "127.0.0.1", true, ""},
  };
  int seqNo = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.serverIp) + " / " + c.recvAllow + " / " + c.from);
    ASSERT_NO_FATAL_FAILURE(StartServer(c.serverIp, c.recvAllow));
    EXPECT_EQ(Delivered(c.from, ++seqNo), c.served);
    if (*c.logLine != '\0') {
      EXPECT_EQ(Logged(c.logLine), 1);
    }
    if (!c.served) {
      EXPECT_EQ(Logged(kRefused + std::string(c.from)), 1);
    }
    StopServer();
  }
}

// A peer that keeps coming back is logged once a minute, with the count of the others.
TEST_F(ReceivePeersTest, RefusalsAreLoggedOnceAMinutePerAddressWithACount) {
  ASSERT_NO_FATAL_FAILURE(StartServer("127.0.0.1", ""));
  for (int seqNo = 1; seqNo <= 3; ++seqNo) EXPECT_FALSE(Delivered("127.0.0.2", seqNo));
  EXPECT_FALSE(Delivered("127.0.0.3", 4));
  EXPECT_EQ(Logged(kRefused), 2);
  EXPECT_EQ(Logged(kRefused + std::string("127.0.0.2")), 1);
  EXPECT_EQ(Logged(kRefused + std::string("127.0.0.3")), 1);

  clock_.advanceSeconds(61);
  EXPECT_FALSE(Delivered("127.0.0.2", 5));
  EXPECT_EQ(Logged(kRefused + std::string("127.0.0.2 (2 more since the last line)")), 1);
  EXPECT_TRUE(Delivered("127.0.0.1", 6));
}

// The operator saves another SERVERIP: the receive link serves it at once, and only it.
TEST_F(ReceivePeersTest, ASERVERIPSavedInTheNetworkWindowCountsWithoutARestart) {
  ASSERT_NO_FATAL_FAILURE(StartServer("127.0.0.1", ""));
  EXPECT_FALSE(Delivered("127.0.0.2", 1));

  admin::Tfrm_AppCfg window({core_->database(), core_->log()},
                            [this] { core_->ReloadReceivePeers(); });
  window.btn_EditClick();
  window.form().SetValue("SERVERIP", "127.0.0.2");
  window.btn_SaveClick();
  ASSERT_EQ(StoredServerIp(), "127.0.0.2");

  EXPECT_TRUE(Delivered("127.0.0.2", 2));
  EXPECT_FALSE(Delivered("127.0.0.1", 3));
}

}  // namespace
}  // namespace kovo::app
