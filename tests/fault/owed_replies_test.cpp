// What received messages owe the network (their replies) across a crash and a full disk: each
// reaches the network once, whatever journal marks a kill or a power cut took.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "server/app/headless_screen.h"
#include "server/app/server_core.h"
#include "server/links/journal_file.h"
#include "server/links/send_journal.h"
#include "tests/db/road_fixture.h"
#include "tests/peers/upstream_delivery.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/journal_bytes.h"
#include "tests/support/recording_log.h"
#include "tests/support/wait_for.h"

namespace kovo::app {
namespace {

constexpr const char* kSendInterval = "300";
constexpr int kNotices = 3;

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

  void DeliverNotices(int count = kNotices) {
    std::vector<std::string> notices;
    for (int number = 1; number <= count; ++number) notices.push_back(DepositNotice(number));
    peers::UpstreamDelivery delivery;
    delivery.Deliver("127.0.0.1", recvPort_, {notices});
    ASSERT_TRUE(WaitFor([&] { return delivery.done(); }, kWaitMs));
    ASSERT_EQ(delivery.replies(), std::vector<std::string>(count, "1111"));
  }

  std::string JournalPath(const char* file) const { return folder_.path() + "/Journal/" + file; }

  std::string LogText() const { return FileBytes(folder_.path() + "/Log/Log" + kToday + ".Txt"); }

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
  void DropMarks(const char* file) const {
    WriteFileBytes(JournalPath(file), MessageRecordsOnly(FileBytes(JournalPath(file))));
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

// send.jnl cannot grow while a batch of notices is processed: the first replies are kept, the
// rest are not, and then the settle marks of the kept ones cannot be written either. The network
// acknowledges every reply, there is room again, the server is stopped and started: nothing goes
// again, and the count the stop logs is what the start queues (none).
TEST_F(OwedRepliesTest, RepliesAcknowledgedWhileTheSendJournalCouldNotWriteDoNotGoAgain) {
  constexpr int kBatch = 6;
  constexpr int kKept = 2;
  // An earlier day's records, all settled, make send.jnl the larger journal, so that a size limit
  // can stop it while receive.jnl still takes the batch.
  {
    RecordingLog log;
    links::JournalFile earlier(folder_.path() + "/Journal", links::kSendJournalName, log,
                               links::kNoJournalSync);
    earlier.Open();
    for (int number = 1; number <= 12; ++number) {
      earlier.AppendAll({*protocol::Message::fromBytes(DepositNotice(number))});
    }
    ASSERT_TRUE(earlier.MarkDone(12));
  }
  const auto sendJournalBytes = std::filesystem::file_size(JournalPath("send.jnl"));

  auto core = Start();
  {
    // Room for the replies of the first notices, not for the marks after them.
    FileSizeLimit full(static_cast<rlim_t>(sendJournalBytes + kKept * 313 + 5));
    DeliverNotices(kBatch);
    ASSERT_TRUE(WaitFor([&] { return core->receiveLink().RecvList().empty(); }, kWaitMs));
    ASSERT_EQ(std::filesystem::file_size(JournalPath("send.jnl")), sendJournalBytes + kKept * 313);
    ASSERT_TRUE(WaitFor([&] { return Replies().size() == kBatch && Quiet(*core); }, kWaitMs))
        << Replies().size();
  }
  Stop(core);
  const std::string leftAtClose = "owed to the network left in the send journal";
  const std::string queuedAgain = "owed to the network before, queued again";
  EXPECT_NE(LogText().find("owed message(s) not kept"), std::string::npos);
  EXPECT_NE(LogText().find("Send journal : done mark not written"), std::string::npos);
  EXPECT_EQ(LogText().find(leftAtClose), std::string::npos) << LogText();

  core = Start();
  ASSERT_TRUE(WaitFor([&] { return Quiet(*core); }, kWaitMs));
  QTest::qWait(3 * std::stoi(kSendInterval));
  EXPECT_EQ(LogText().find(queuedAgain), std::string::npos);
  EXPECT_EQ(LogText().find("received and not processed before"), std::string::npos);
  for (const auto& [number, received] : Replies()) EXPECT_EQ(received, 1) << number;
  EXPECT_EQ(QueryRows(database_.connection(), "SELECT COUNT(*) FROM deposit"),
            std::vector<std::string>{std::to_string(kBatch)});
  Stop(core);
}

}  // namespace
}  // namespace kovo::app
