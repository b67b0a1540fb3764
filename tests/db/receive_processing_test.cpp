// Received messages from the receive link through the dispatcher to the transfer answer and
// notice handlers, against a test database: tables that are not there for a while, the client
// notices of a line that never empties, what messages of other services may write to the log,
// and the day a message held up past midnight is stored with.

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QTemporaryDir>
#include <QTime>
#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "server/clients/client_link.h"
#include "server/dispatch/install_handlers.h"
#include "server/dispatch/recv_dispatcher.h"
#include "server/handlers/notice_handlers.h"
#include "server/links/receive_link.h"
#include "server/logging/received_files.h"
#include "server/protocol/reply_rule.h"
#include "tests/db/notice_fixture.h"
#include "tests/peers/upstream_delivery.h"
#include "tests/support/test_application.h"
#include "tests/support/wait_for.h"

namespace kovo::dispatch {
namespace {

using handlers::Answer;
using handlers::kToday;
using handlers::Notice;

class ReceiveProcessingTest : public handlers::NoticeFixture {
 protected:
  static void SetUpTestSuite() { TestCoreApplication(); }

  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    settings_.gbExePath = folder_.path().toStdString() + "/";
    // The notices wait for the timer, where the test sees them.
    settings_.gbCLIENT_NOTI_TIME = 5;
    config_.Up_TransPort = 0;
    config_.RecvPort = 0;
    ASSERT_TRUE(clients_.Open());
    InstallTransferAnswerHandlers(dispatcher_, handlers_);
    InstallNoticeHandlers(dispatcher_, notices_);
    // What another session holds is waited for a second.
    database_.Mydb1().exec("SET SESSION innodb_lock_wait_timeout = 1, lock_wait_timeout = 1");
  }

  // The link the network delivers to, its batches processed by the dispatcher.
  std::unique_ptr<links::ReceiveLink> OpenLink() {
    auto link = std::make_unique<links::ReceiveLink>(log_, config_, dispatcher_);
    RecordingLog resolving;
    link->SetAllowedPeers(links::ReceivePeers::Resolve("127.0.0.1", {}, resolving));
    EXPECT_TRUE(link->Open());
    return link;
  }

  // Today's transfer `seqNo` waiting for its answer, approved by `user`.
  void InsertTransfer(int seqNo, const std::string& user) {
    Exec("INSERT INTO GICHE (SendDate, SeqNo, sr_flag, CFMID) VALUES ('" + std::string(kToday) +
         "', " + std::to_string(seqNo) + ", '1', '" + user + "')");
  }

  std::vector<std::string> Alerts() { return clients_.clientAlertList().entries(); }

  int LinesStartingWith(const std::string& utf8) const {
    const auto lines = LogLines();
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.starts_with(utf8);
    }));
  }

  QTemporaryDir folder_;
  clients::ClientLink clients_{log_, settings_, config_};
  logging::ReceivedFiles receivedFiles_{log_, settings_};
  handlers::NoticeHandlers notices_{services_, banks_, settings_, autoSms_};
  RecvDispatcher dispatcher_{database_, log_, settings_, clients_, receivedFiles_, queue_};
};

// Tables that are not there for a while (renamed away, or dropped and recreated by the table
// maintenance) hold the line like any passing fault: nothing is logged not handled and no reply
// goes; once they are back each message is stored once, and the notice's reply goes once, after
// its row.
TEST_F(ReceiveProcessingTest, MissingTablesHoldTheLineUntilTheyAreBack) {
  const protocol::Message answer = Answer("0110100", "000001", "0000");
  const protocol::Message notice = Notice("0200300", 1);
  struct Case {
    const char* label;
    std::vector<protocol::Message> batch;
  };
  const Case cases[] = {{"the answer first", {answer, notice}},
                        {"the notice first", {notice, answer}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Exec("DELETE FROM GICHE");
    Exec("DELETE FROM DEPOSIT");
    queue_.Clear();
    log_.clear();
    InsertRow("GICHE", kToday, 1);
    Exec("RENAME TABLE GICHE TO GICHE_x, DEPOSIT TO DEPOSIT_x");
    links::ReceivedMessages list(c.batch.begin(), c.batch.end());
    int removed = 0;

    dispatcher_.ProcessRecvList(list, [&] { ++removed; });

    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(removed, 0);
    EXPECT_TRUE(queue_.empty());
    EXPECT_EQ(LinesStartingWith("ProcessRecvList stopped, database error during "), 1);
    for (const std::string& line : LogLines()) {
      EXPECT_EQ(line.find("not handled"), std::string::npos) << line;
    }

    Exec("RENAME TABLE GICHE_x TO GICHE, DEPOSIT_x TO DEPOSIT");
    dispatcher_.ProcessRecvList(list, [&] { ++removed; });

    EXPECT_TRUE(list.empty());
    EXPECT_EQ(removed, 2);
    EXPECT_EQ(ReadRow("GICHE", kToday, 1, {"sr_flag"})["sr_flag"], "4");
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM DEPOSIT"), std::vector<std::string>{"1"});
    EXPECT_EQ(Queued(), std::vector<std::string>{protocol::MakeReply(notice).bytes()});
  }
}

// The client notices of what a call stored go out at its end, also when the line stays busy
// (the call gives the links their turn) or the database holds up the next message.
TEST_F(ReceiveProcessingTest, NoticesOfWhatWasStoredGoOutAtTheEndOfEveryCall) {
  InsertTransfer(1, "kim");
  InsertTransfer(2, "lee");
  InsertTransfer(3, "park");
  const std::vector<std::string> all = {"0110100kim", "0110100lee", "0110100park"};
  const auto answers = [] {
    return links::ReceivedMessages{Answer("0110100", "000001", "0000"),
                                   Answer("0110100", "000002", "0000"),
                                   Answer("0110100", "000003", "0000")};
  };

  // Another session holds the second row: the first answer is stored, the second waits.
  db::Connection holder(testDb_.settings());
  holder.connect();
  holder.exec("START TRANSACTION");
  holder.exec("SELECT * FROM GICHE WHERE SendDate = '" + std::string(kToday) +
              "' AND SeqNo = 2 FOR UPDATE");
  links::ReceivedMessages list = answers();
  dispatcher_.ProcessRecvList(list, {});
  EXPECT_EQ(list.size(), 2u);
  EXPECT_EQ(Alerts(), std::vector<std::string>{"0110100kim"});
  holder.disconnect();
  dispatcher_.ProcessRecvList(list, {});
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(Alerts(), all);

  // A slow database: every call gives the links their turn before the list is empty.
  clients_.clientAlertList().Clear();
  dispatcher_.SetHandler("ProcRecvGIche", [](const protocol::Message&) {
    std::this_thread::sleep_for(RecvDispatcher::kTurn / 2 + std::chrono::milliseconds(1));
    return true;
  });
  list = answers();
  dispatcher_.ProcessRecvList(list, {});
  ASSERT_TRUE(dispatcher_.Yielded());
  EXPECT_EQ(Alerts(), std::vector<std::string>(all.begin(), all.end() - list.size()));
  dispatcher_.ProcessRecvList(list, {});
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(Alerts(), all);
}

// Connections that deliver messages of another service grow the log only within the receive
// link's bounds for them, the lines the batch writes when it drops them included; what is past
// the bounds is counted.
TEST_F(ReceiveProcessingTest, MessagesOfOtherServicesStayWithinTheLinksLogBounds) {
  const auto link = OpenLink();
  dispatcher_.SetOtherServiceLog(link->peerLog());
  protocol::Message other = Answer("0110100", "000001", "0000");
  other.setService("ABC");
  for (int connection = 0; connection < 10; ++connection) {
    peers::UpstreamDelivery network;
    network.Deliver("127.0.0.1", link->serverPort(), {std::vector<std::string>(25, other.bytes())});
    ASSERT_TRUE(WaitFor([&] { return network.done() && network.closed(); }));
    EXPECT_TRUE(network.ok());
  }
  ASSERT_TRUE(WaitFor([&] { return link->RecvList().empty(); }));

  std::size_t bytes = 0;
  for (const std::string& line : log_.lines()) {
    if (line.starts_with("Receive link : ")) continue;  // the count, once a minute
    bytes += line.size() + PeerLog::kLineBytes;
  }
  // The test's clock stands still: the budget is never refilled.
  EXPECT_LE(bytes, links::ReceiveLink::kPeerLog.link.burstBytes);
  EXPECT_EQ(LinesStartingWith("Receive link : what peers sent past the log's bounds"), 1);
  EXPECT_GE(LinesStartingWith("Packet Error : Not QX2 OR VAS"), 1);
}

// A message answered "1111" just before midnight, whose statements wait on a lock until after
// it, is stored with the day and time it was answered, and answers the row of that day. One
// recovered from the journal after a restart, whose answer time is not known, takes the moment
// it is processed.
TEST_F(ReceiveProcessingTest, AMessageHeldPastMidnightKeepsTheDayItWasAnsweredOn) {
  clock_.set(QDateTime(QDate(2024, 3, 5), QTime(23, 59, 40)));
  InsertRow("GICHE", kToday, 1);
  const auto link = OpenLink();
  db::Connection holder(testDb_.settings());
  holder.connect();
  holder.exec("LOCK TABLES GICHE WRITE, DEPOSIT WRITE");
  peers::UpstreamDelivery network;
  network.Deliver("127.0.0.1", link->serverPort(),
                  {{Answer("0110100", "000001", "0000").bytes(), Notice("0200300", 1).bytes()}});
  ASSERT_TRUE(WaitFor([&] {
    return network.done() && LinesStartingWith("ProcessRecvList stopped, database error") > 0;
  }));
  clock_.set(QDateTime(QDate(2024, 3, 6), QTime(0, 0, 26)));
  holder.exec("UNLOCK TABLES");
  ASSERT_TRUE(WaitFor([&] { return link->RecvList().empty(); }, 10000));

  const auto row = ReadRow("GICHE", kToday, 1, {"sr_flag", "ReceiveDate", "ReceiveTime"});
  EXPECT_EQ(row.at("sr_flag"), "4");
  EXPECT_EQ(row.at("ReceiveDate"), "20240305");
  EXPECT_EQ(row.at("ReceiveTime"), "235940");

  links::ReceivedMessages recovered{Notice("0200300", 2)};
  dispatcher_.ProcessRecvList(recovered, {});
  EXPECT_TRUE(recovered.empty());
  EXPECT_EQ(Rows("SELECT CONCAT(ORG_SEQNO, ' ', RECEIVEDATE, ' ', RECEIVETIME) FROM DEPOSIT "
                 "ORDER BY ORG_SEQNO"),
            (std::vector<std::string>{"000001 20240305 235940", "000002 20240306 000026"}));
}

}  // namespace
}  // namespace kovo::dispatch
