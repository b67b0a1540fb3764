// Peers cannot make the links hold them for ever: idle connections on the receive and client
// ports are closed after the idle time while normal traffic goes on; an open batch that reaches
// its cap is processed and the connection goes on; of a connection's messages of other
// services only the first few are logged and kept.

#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "server/clients/client_link.h"
#include "server/core/link_limits.h"
#include "server/core/server_config.h"
#include "server/core/shared_settings.h"
#include "server/core/throttled_log.h"
#include "server/links/receive_link.h"
#include "server/protocol/message.h"
#include "tests/peers/client_peer.h"
#include "tests/peers/upstream_delivery.h"
#include "tests/support/idle_connections.h"
#include "tests/support/recording_log.h"
#include "tests/support/test_application.h"
#include "tests/support/wait_for.h"

namespace kovo {
namespace {

constexpr int kIdleConnections = 300;

class KeepBatches final : public links::BatchProcessor {
 public:
  void ProcessRecvList(links::ReceivedMessages& recvList,
                       const std::function<void()>& entryRemoved) override {
    batches.push_back(recvList.size());
    while (!recvList.empty()) {
      recvList.pop_front();
      entryRemoved();
    }
  }
  std::vector<std::size_t> batches;
};

std::string Message(const char* service, int seqNo) {
  protocol::Message message;
  message.setService(service);
  message.setMessageCode(110100);
  message.setSeqNo(std::to_string(seqNo));
  return message.bytes();
}

std::size_t CountLines(const RecordingLog& log, const std::string& start) {
  std::size_t count = 0;
  for (const std::string& line : log.lines()) count += line.starts_with(start);
  return count;
}

class PeerLimitsTest : public ::testing::Test {
 protected:
  PeerLimitsTest() {
    TestCoreApplication();
    limits_.recvIdleSeconds = 1;
    limits_.clientIdleSeconds = 1;
    limits_.batchMaxMessages = 10;
    limits_.rejectedLogLines = 5;
    receive_.SetLimits(limits_);
    RecordingLog resolving;
    receive_.SetAllowedPeers(links::ReceivePeers::Resolve("127.0.0.1", {}, resolving));
    clients_.SetLimits(limits_);
    config_.RecvPort = 0;  // any free ports
    config_.Up_TransPort = 0;
    EXPECT_TRUE(receive_.Open());
    EXPECT_TRUE(clients_.Open());
  }

  LinkLimits limits_;
  RecordingLog log_;
  ServerConfig config_;
  SharedSettings settings_;
  KeepBatches processor_;
  links::ReceiveLink receive_{log_, config_, processor_};
  clients::ClientLink clients_{log_, settings_, config_};
};

TEST_F(PeerLimitsTest, IdleConnectionsAreClosedWhileTrafficGoesOn) {
  IdleConnections idleReceivers(receive_.serverPort(), kIdleConnections);
  IdleConnections idleClients(clients_.serverPort(), kIdleConnections);
  ASSERT_EQ(idleReceivers.size(), std::size_t{kIdleConnections});
  ASSERT_EQ(idleClients.size(), std::size_t{kIdleConnections});
  ASSERT_TRUE(WaitFor([&] { return idleReceivers.Connected() && idleClients.Connected(); }));

  // A delivery and a client that keep talking are served meanwhile and stay open.
  peers::UpstreamDelivery network;
  network.Deliver("127.0.0.1", receive_.serverPort(), {{Message("QX2", 1)}, {}, true});
  peers::ClientPeer user;
  user.ConnectTo("127.0.0.1", clients_.serverPort());
  ASSERT_TRUE(WaitFor([&] { return user.connected(); }));
  user.Login("kim", '0');
  ASSERT_TRUE(WaitFor([&] { return network.done() && clients_.PersonList().size() == 1; }));
  EXPECT_TRUE(network.ok());
  for (int i = 0; i < 4; ++i) {
    QTest::qWait(400);
    user.SendPing();
  }

  ASSERT_TRUE(WaitFor(
      [&] {
        return idleReceivers.Closed() == idleReceivers.size() &&
               idleClients.Closed() == idleClients.size();
      },
      15000))
      << idleReceivers.Closed() << " " << idleClients.Closed();
  EXPECT_TRUE(user.connected());
  EXPECT_EQ(clients_.PersonList().size(), 1u);
  EXPECT_EQ(CountLines(log_, "Receive connection silent for 1 s, closed : "),
            std::size_t{kIdleConnections});
  // The client link's never logged in: one line a minute for their address, as other refusals.
  EXPECT_EQ(CountLines(log_, "Client connection silent for 1 s, closed : "), 1u);
}

TEST_F(PeerLimitsTest, AFullBatchIsProcessedWhileItsConnectionGoesOn) {
  std::vector<std::string> messages;
  for (int i = 1; i <= 25; ++i) messages.push_back(Message("QX2", i));
  peers::UpstreamDelivery network;
  network.Deliver("127.0.0.1", receive_.serverPort(), {messages, {}, false});
  ASSERT_TRUE(WaitFor([&] { return network.done(); }));
  EXPECT_EQ(network.replies(), std::vector<std::string>(25, "1111"));
  EXPECT_EQ(processor_.batches, (std::vector<std::size_t>{10, 10}));
  EXPECT_EQ(receive_.RecvList().size(), 5u);
  network.Close();
  ASSERT_TRUE(WaitFor([&] { return processor_.batches.size() == 3; }));
  EXPECT_EQ(processor_.batches.back(), 5u);
}

TEST_F(PeerLimitsTest, RejectedMessagesBeyondAFewAreOnlyAnsweredAndCounted) {
  std::vector<std::string> messages;
  for (int i = 1; i <= 30; ++i) messages.push_back(Message("ABC", i));
  peers::UpstreamDelivery network;
  network.Deliver("127.0.0.1", receive_.serverPort(), {messages, {}, true});
  ASSERT_TRUE(WaitFor([&] { return network.done() && !processor_.batches.empty(); }));
  EXPECT_EQ(network.replies(), std::vector<std::string>(30, "2222"));
  EXPECT_EQ(processor_.batches, std::vector<std::size_t>{5});
  EXPECT_EQ(CountLines(log_, "Client Read Error Packet : "), 5u);
  EXPECT_EQ(CountLines(log_, "Receive connection closed : 25 more messages of other services"), 1u);
}

// A peer with a thousand addresses refused on either port within a minute: a line for each of
// the first few hundred, then one line a minute counts the rest.
TEST_F(PeerLimitsTest, RefusalsOfAThousandAddressesAddAFewHundredLines) {
  ManualClock clock;
  ScopedClock useClock(clock);
  limits_.clientMaxConnections = 16;  // the oldest without a login go at once for newcomers
  limits_.loginSeconds = 1;
  limits_.clientIdleSeconds = 60;
  clients_.SetLimits(limits_);
  struct Case {
    const char* what;
    quint16 port;
    std::string line;  // the start of a refusal's line
  };
  const Case cases[] = {
      {"receive link", receive_.serverPort(),
       "Receive connection refused, address not allowed : 127.0."},
      {"client link", clients_.serverPort(), "Client connection not logged in, closed : 127.0."},
  };
  constexpr int kAddresses = 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log_.clear();
    {
      IdleConnections peers(c.port, kAddresses, IdleConnections::Source::kAddressEach);
      ASSERT_TRUE(WaitFor([&] { return peers.Closed() == peers.size(); }, 15000)) << peers.Closed();
    }
    const std::size_t lines = CountLines(log_, c.line);
    EXPECT_GT(lines, 100u);
    EXPECT_LE(lines, ThrottledLog::kMaxKeys);
    // Once the minute is over, the next refusal brings the count of the rest.
    clock.advanceSeconds(60);
    IdleConnections late(c.port, 1, IdleConnections::Source::kAddressEach);
    ASSERT_TRUE(WaitFor([&] { return late.Closed() == 1; }));
    const auto all = log_.lines();
    const auto counted = std::find_if(all.begin(), all.end(), [&](const std::string& line) {
      return line.starts_with(c.line) &&
             line.ends_with(" more of other peers since the last line)");
    });
    ASSERT_NE(counted, all.end());
    EXPECT_TRUE(counted->ends_with("(" + std::to_string(kAddresses - lines) +
                                   " more of other peers since the last line)"))
        << *counted;
  }
}

}  // namespace
}  // namespace kovo
