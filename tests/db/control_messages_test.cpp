/*
 * Checks the control messages and business-day commands against the fixture. For each kind of
 * message the tests pin the exact 300-byte message queued, whether it is owed to the network or a
 * one-shot request, the log line, and how often the queue asked to be armed. Further tests cover
 * which banks get a failure notice or a restart, what happens with no banks, with the numbering
 * table dropped, and with the database disconnected for a close or an open.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/text.h"
#include "tests/db/control_fixture.h"

namespace kovo::control {
namespace {

// The header is 12+3+1+10+10+12+8+2+7+6+8+6 = 85 bytes plus kHeaderTail's 35, giving 120; with
// this 180-byte body every expected message is 300 bytes.
const std::string kBody(180, ' ');
// Response code and common area of a control message.
const std::string kHeaderTail(35, ' ');

using ControlMessagesTest = ControlFixture;

TEST_F(ControlMessagesTest, EachControlMessageForOneBank) {
  // Numbers run 000001 to 000005 across the cases because numbering_ keeps its count in the
  // database, which is not reset between cases while the banks, queue and log are.
  struct Case {
    const char* name;
    const char* bank;
    const char* firm;
    const char* recv;
    const char* service;
    std::function<void()> send;
    std::string message;
    std::string logTag;  // the log line is the tag and the header; "-" for none
    int armed;
    bool owed;  // kept until the network acknowledges it; else a request, sent once
  };
  // The opens log their header with an empty tag, restart and failure notice log with a tag, and
  // close logs nothing. Opens and closes are owed to the network; restart and failure notice are
  // requests sent once.
  const Case cases[] = {
      {"open all", "20", "FIRM01", "RCV20", "QX2", [this] { messages_.SendOpenAll(); },
       "            "
       "QX2"
       "1"
       "NORVA00001"
       "RCV20     "
       "            "
       "FIRM01  "
       "20"
       "0800100"
       "000001"
       "20240315"
       "102030" +
           kHeaderTail + kBody,
       "", 1, true},
      // Always "QX2", also for a virtual-account bank.
      {"open one", "04", "F04", "RCV04", "VAS",
       [this] { messages_.SendOpenBank("04", "F04", "RCV04"); },
       "            "
       "QX2"
       "1"
       "NORVA00001"
       "RCV04     "
       "            "
       "F04     "
       "04"
       "0800100"
       "000002"
       "20240315"
       "102030" +
           kHeaderTail + kBody,
       "", 1, true},
      {"restart", "04", "F04", "RCV04", "VAS", [this] { messages_.SendKBReStart(); },
       "            "
       "VAS"
       "1"
       "NORVA00001"
       "RCV04     "
       "            "
       "F04     "
       "04"
       "0801100"
       "000003"
       "20240315"
       "102030" +
           kHeaderTail + kBody,
       "[국민가상 재개시 전문 송신]"_cp949, 1, false},
      {"failure notice", "11", "F11", "RCV11", "VAS", [this] { messages_.SendErrNoti(); },
       "            "
       "VAS"
       "1"
       "NORVA00001"
       "RCV11     "
       "            "
       "F11     "
       "11"
       "0600900"
       "000004"
       "20240315"
       "102030" +
           kHeaderTail + kBody,
       "[가상 장애통보 전문 송신(11)]"_cp949, 1, false},
      {"close all", "04", "F04", "RCV04", "VAS", [this] { commands_.CloseBusinessDay(); },
       "            "
       "VAS"
       "1"
       "NORVA00001"
       "RCV04     "
       "            "
       "F04     "
       "04"
       "0800300"
       "000005"
       "20240315"
       "102030" +
           kHeaderTail + kBody,
       "-", 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // numbering_ is left alone here on purpose, so each case takes the next message number.
    banks_.Clear();
    queue_.Clear();
    log_.clear();
    armed_ = 0;
    AddRecord(c.bank, c.firm, c.recv, c.service);

    c.send();

    // Checks the literal itself, so a mistyped piece shows up as a size error and not as a
    // confusing mismatch in the queue.
    ASSERT_EQ(c.message.size(), 300u);
    EXPECT_EQ(Queued(), std::vector<std::string>{c.message});
    // Owed messages are kept in owed() while requests are only counted, so exactly one of these
    // two values is 1 in each case.
    EXPECT_EQ(queue_.requestCount(), c.owed ? 0u : 1u);
    EXPECT_EQ(queue_.owed().size(), c.owed ? 1u : 0u);
    const std::vector<std::string> expectedLog =
        c.logTag == "-" ? std::vector<std::string>{}
                        : std::vector<std::string>{c.logTag + c.message.substr(0, 120)};
    EXPECT_EQ(log_.lines(), expectedLog);
    EXPECT_EQ(armed_, c.armed);
  }
}

// Only "VAS" records are asked about, and only three of the four are; bank 26's "QX2" record gets
// no question while its "VAS" record does.
TEST_F(ControlMessagesTest, FailureNoticeAsksPerVirtualAccountBank) {
  AddRecord("04", "F04", "RCV04", "VAS");
  AddRecord("20", "F20", "RCV20", "QX2");
  AddRecord("11", "F11", "RCV11", "VAS");
  AddRecord("21", "F21", "RCV21", "VAS");
  AddRecord("26", "F26", "RCV26", "QX2");  // not a virtual-account record
  AddRecord("26", "F26", "RCV26", "VAS");
  // Answers are used in the order the dialogs appear: the second answer, No, leaves that bank out,
  // so only 04 and 26 are queued.
  dialogs_.queueAnswer(DialogAnswer::kYes);
  dialogs_.queueAnswer(DialogAnswer::kNo);
  dialogs_.queueAnswer(DialogAnswer::kYes);

  messages_.SendErrNoti();

  const std::vector<DialogRequest> asked = dialogs_.shown();
  ASSERT_EQ(asked.size(), 3u);
  const std::string questions[] = {"국민은행으로 장애통보를 전송하시겠습니까?"_cp949,
                                   "농협으로 장애통보를 전송하시겠습니까?"_cp949,
                                   "신한은행으로 장애통보를 전송하시겠습니까?"_cp949};
  for (std::size_t i = 0; i < asked.size(); ++i) {
    EXPECT_EQ(asked[i].text, questions[i]);
    EXPECT_EQ(asked[i].title, "Kovo_Server");
    EXPECT_EQ(asked[i].buttons, DialogButtons::kYesNo);
  }
  EXPECT_EQ(QueuedKinds(), (std::vector<std::string>{"04:0600900", "26:0600900"}));
  ASSERT_EQ(queue_.size(), 2u);
  EXPECT_EQ(log_.lines(),
            (std::vector<std::string>{
                "[가상 장애통보 전문 송신(04)]"_cp949 + queue_.at(0).bytes().substr(0, 120),
                "[가상 장애통보 전문 송신(26)]"_cp949 + queue_.at(1).bytes().substr(0, 120)}));
  // Two queued notices still give a single arming request.
  EXPECT_EQ(armed_, 1);
}

// Each record misses one condition: 04 is "QX2", 11 is another bank, and "4" does not match "04"
// as text.
TEST_F(ControlMessagesTest, RestartGoesOnlyToVirtualAccountBank04) {
  AddRecord("04", "F04", "RCV04", "QX2");
  AddRecord("11", "F11", "RCV11", "VAS");
  AddRecord("4", "F4", "RCV4", "VAS");  // the code is compared as text here

  messages_.SendKBReStart();

  EXPECT_TRUE(queue_.empty());
  EXPECT_TRUE(log_.lines().empty());
  EXPECT_EQ(armed_, 0);
}

// With no records, no action queues, logs or asks anything, and descalloc stays empty, so a number
// is only taken when a message is built.
TEST_F(ControlMessagesTest, NothingToSendWithoutBanks) {
  const std::function<void()> actions[] = {
      [&] { messages_.SendOpenAll(); },     [&] { messages_.SendKBReStart(); },
      [&] { messages_.SendErrNoti(); },     [&] { messages_.SendCloseAll(sends_); },
      [&] { commands_.OpenBusinessDay(); }, [&] { commands_.CloseBusinessDay(); },
  };
  for (const auto& action : actions) action();
  EXPECT_TRUE(queue_.empty());
  EXPECT_TRUE(log_.lines().empty());
  EXPECT_TRUE(dialogs_.shown().empty());
  EXPECT_EQ(Rows("select * from descalloc"), std::vector<std::string>{});
}

TEST_F(ControlMessagesTest, BankWithoutANumberIsSkippedWithALogLine) {
  AddRecord("20", "F20", "RCV20", "QX2");
  AddRecord("21", "F21", "RCV21", "QX2");
  // Without descalloc no message number can be had, so each bank is logged and skipped, and the
  // loop still goes on to the next bank.
  db_.connection().exec("drop table descalloc");

  messages_.SendOpenAll();

  EXPECT_TRUE(queue_.empty());
  const std::vector<std::string> lines = log_.lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "Control message 0800100 of bank 21 firm F21 dropped: no message number");
  // Bank 20 is logged exactly once, and bank 21's line comes last.
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "Control message 0800100 of bank 20 firm F20 dropped: no message number"),
            1);
}

// With Mydb1 disconnected, the close shows the missing-connection text once, queues nothing and
// does not reconnect. Once reconnected it queues both closes, with 04 ahead of 20 even though 20
// was added first.
TEST_F(ControlMessagesTest, CloseNeedsTheDatabase) {
  AddRecord("20", "F20", "RCV20", "QX2");
  AddRecord("04", "F04", "RCV04", "VAS");
  database_.Mydb1().disconnect();

  commands_.CloseBusinessDay();

  EXPECT_EQ(dialogs_.texts(), std::vector<std::string>{MissingConnectionText()});
  EXPECT_EQ(MissingConnectionText(),
            "데이터베이스에 접속할 수 없습니다. 확인하시기 바랍니다."_cp949);
  EXPECT_TRUE(queue_.empty());
  EXPECT_FALSE(database_.Mydb1().connected());  // the close does not reconnect

  database_.Mydb1().connect();
  commands_.CloseBusinessDay();
  // Owed to the network, they wait bank by bank.
  EXPECT_EQ(QueuedKinds(), (std::vector<std::string>{"04:0800300", "20:0800300"}));
  // The close for 04 carries its record's "VAS" service.
  EXPECT_EQ(queue_.at(0).bytes().substr(12, 3), "VAS");
  EXPECT_EQ(armed_, 1);
  EXPECT_TRUE(log_.lines().empty());
}

// Unlike the close, the open reconnects through config.ini. When the server can't be reached it
// tells the operator and still goes through every bank, each logged as dropped. When it can, it
// reconnects silently and sends.
TEST_F(ControlMessagesTest, OpenReconnectsAndSendsEitherWay) {
  AddRecord("20", "F20", "RCV20", "QX2");
  AddRecord("04", "F04", "RCV04", "VAS");
  // home is where the open finds config.ini, as its two outcomes below show.
  TestConfigFolder home;
  const db::Settings& reachable = db_.settings();

  // config.ini leads to a server that is not there: the operator is told, nothing can be
  // numbered, and the open goes on to its end.
  home.writeDatabaseSection(
      {{"HOST", "127.0.0.1"}, {"PORT", "1"}, {"NAME", reachable.database}, {"USER", "root"}});
  database_.Mydb1().disconnect();
  commands_.OpenBusinessDay();
  EXPECT_EQ(dialogs_.texts(), std::vector<std::string>{MissingConnectionText()});
  EXPECT_TRUE(queue_.empty());
  EXPECT_EQ(log_.lines().back(),
            "Control message 0800100 of bank 04 firm F04 dropped: no message number");

  // config.ini leads to the database: reconnected without a word, opens sent.
  dialogs_.clear();
  home.writeDatabaseSection({{"HOST", reachable.host},
                             {"PORT", reachable.port},
                             {"NAME", reachable.database},
                             {"USER", reachable.user}});
  commands_.OpenBusinessDay();
  EXPECT_TRUE(dialogs_.shown().empty());
  EXPECT_TRUE(database_.Mydb1().connected());
  EXPECT_EQ(QueuedKinds(), (std::vector<std::string>{"04:0800100", "20:0800100"}));
  EXPECT_EQ(queue_.at(0).bytes().substr(12, 3), "VAS");
  EXPECT_EQ(armed_, 1);
}

}  // namespace
}  // namespace kovo::control
