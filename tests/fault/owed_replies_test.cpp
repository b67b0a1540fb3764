// What received messages owe the network (their replies) across a crash and a full disk: each
// reaches the network once, whatever journal marks a kill or a power cut took.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "server/app/headless_screen.h"
#include "server/app/server_core.h"
#include "tests/db/road_fixture.h"
#include "tests/peers/upstream_delivery.h"
#include "tests/support/wait_for.h"

namespace kovo::app {
namespace {

constexpr const char* kSendInterval = "300";
constexpr int kNotices = 3;

std::string DepositNotice(int number) {
  protocol::Message message = FromNetwork("0200300", "20", "QX2", std::to_string(600000 + number));
  message.writeText(120, 8, kToday);
  message.writeNumber(128, 6, std::to_string(number));
  return message.bytes();
}

class OwedRepliesTest : public RoadFixture {
 protected:
  void SetUp() override {
    SetUpServer(kSendInterval);
    Exec(
        "INSERT INTO bank (BANKID, BankName, FIRMID, RECVID, TR_GUBUNCODE) VALUES "
        "('20', 'WOORI', 'FIRM0001', 'RECV000020', 'N')");
  }

  std::unique_ptr<ServerCore> Start() {
    auto core = std::make_unique<ServerCore>();
    screen_ = std::make_unique<HeadlessScreen>(*core);
    screen_->Start();
    EXPECT_TRUE(core->running());
    return core;
  }

  void Stop(std::unique_ptr<ServerCore>& core) {
    core->ShutDown();
    screen_.reset();
    core.reset();
  }

  void DeliverNotices() {
    std::vector<std::string> notices;
    for (int number = 1; number <= kNotices; ++number) notices.push_back(DepositNotice(number));
    peers::UpstreamDelivery delivery;
    delivery.Deliver("127.0.0.1", recvPort_, {notices});
    ASSERT_TRUE(WaitFor([&] { return delivery.done(); }, kWaitMs));
    ASSERT_EQ(delivery.replies(), std::vector<std::string>(kNotices, "1111"));
  }

  // How often the network received each reply since `from_`, by message number.
  std::map<std::string, int> Replies() const {
    std::map<std::string, int> replies;
    for (std::size_t i = from_; i < network_.received().size(); ++i) {
      const std::string& message = network_.received()[i].bytes;
      if (message.substr(58, 7) == "0210300") ++replies[message.substr(65, 6)];
    }
    return replies;
  }

  // Everything queued has gone and been answered.
  bool Quiet(ServerCore& core) const {
    return core.sendQueue().empty() && !core.sendLink().HasOpenConnection();
  }

  // The journal without its done and settled marks, as a power cut can leave it.
  void DropMarks(const std::string& file) const {
    const std::string path = folder_.path() + "/Journal/" + file;
    std::string journal;
    {
      std::ifstream in(path, std::ios::binary);
      journal.assign(std::istreambuf_iterator<char>(in), {});
    }
    constexpr std::size_t kMessageRecord = 1 + 8 + 300 + 4, kMarkRecord = 1 + 8 + 4;
    std::string messages;
    for (std::size_t at = 0; at < journal.size();) {
      const std::size_t size = journal[at] == 'M' ? kMessageRecord : kMarkRecord;
      if (journal[at] == 'M') messages += journal.substr(at, size);
      at += size;
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << messages;
  }

  std::unique_ptr<HeadlessScreen> screen_;
  std::size_t from_ = 0;
};

// The replies are kept in send.jnl, and then the notices' done marks in receive.jnl are lost: a
// kill between the two writes leaves the replies owed and the notices unprocessed, and a power
// cut takes the unsynced marks of both journals. The next start sends the owed replies from the
// send journal and processes the notices again: that builds the same replies, which must not go
// a second time.
TEST_F(OwedRepliesTest, ANoticeProcessedAgainAfterACrashDoesNotSendItsOwedReplyAgain) {
  struct Case {
    const char* name;
    bool acknowledgedBefore;  // the network had the replies before the crash
    std::vector<const char*> marksLost;
  } cases[] = {
      {"kill between keeping the replies and marking the notices", false, {"receive.jnl"}},
      {"power cut after the replies went", true, {"receive.jnl", "send.jnl"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(folder_.path() + "/Journal");
    Exec("DELETE FROM deposit");
    from_ = network_.received().size();
    if (!c.acknowledgedBefore) network_.StopListening();

    auto core = Start();
    DeliverNotices();
    ASSERT_TRUE(WaitFor([&] { return core->receiveLink().RecvList().empty(); }, kWaitMs));
    if (c.acknowledgedBefore) {
      ASSERT_TRUE(WaitFor([&] { return Replies().size() == kNotices && Quiet(*core); }, kWaitMs));
    }
    Stop(core);
    for (const char* file : c.marksLost) DropMarks(file);
    if (!c.acknowledgedBefore) {
      ASSERT_TRUE(network_.Listen(network_.port()));
    }

    core = Start();
    ASSERT_TRUE(WaitFor([&] { return Replies().size() == kNotices && Quiet(*core); }, kWaitMs))
        << Replies().size();
    // A power cut may send an acknowledged reply once more, never a third time.
    const int times = c.acknowledgedBefore ? 2 : 1;
    for (const auto& [number, received] : Replies()) EXPECT_EQ(received, times) << number;
    EXPECT_EQ(QueryRows(database_.connection(), "SELECT COUNT(*) FROM deposit"),
              std::vector<std::string>{std::to_string(kNotices)});
    Stop(core);
  }
}

}  // namespace
}  // namespace kovo::app
