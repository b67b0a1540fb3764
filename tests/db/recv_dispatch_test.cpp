// Processing of a received batch against a test database: handlers by message code, the
// client notices, the common notice, saved files, the arming rule, and what happens to a
// message that its handler cannot take.

#include "server/dispatch/recv_dispatcher.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/text.h"
#include "server/clients/client_link.h"
#include "server/core/send_queue.h"
#include "server/core/server_config.h"
#include "server/dispatch/install_handlers.h"
#include "server/links/receive_link.h"
#include "server/logging/received_files.h"
#include "tests/db/answer_handler_fixture.h"
#include "tests/peers/client_peer.h"
#include "tests/peers/upstream_delivery.h"
#include "tests/support/recording_log.h"
#include "tests/support/test_application.h"
#include "tests/support/wait_for.h"

namespace kovo::dispatch {
namespace {

using handlers::Answer;
using handlers::kToday;
using handlers::kYesterday;

// The base fixture provides the database, log, settings, handlers and the row helpers. This
// fixture adds a temporary program folder, the client link, the received-file store, a send queue
// and the dispatcher under test.
class RecvDispatchTest : public handlers::AnswerHandlerTest {
 protected:
  static void SetUpTestSuite() { TestCoreApplication(); }

  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    // Saved receive files go under folder_/Recv, which RecvFiles lists. The path keeps its
    // trailing "/".
    settings_.gbExePath = folder_.path().toStdString() + "/";
    config_.Up_TransPort = 0;
    // The tests read the ports actually in use back from serverPort(), not from config_.
    config_.RecvPort = 0;
    // The client link is opened here so LoginAs can connect to it.
    ASSERT_TRUE(clients_.Open());
    // The real transfer-answer handlers are installed first, and tests replace some of them with
    // SetHandler.
    InstallTransferAnswerHandlers(dispatcher_, handlers_);
  }

  // Processes these messages as one batch.
  void Process(const std::vector<std::string>& messages) {
    links::ReceivedMessages list;
    for (const std::string& bytes : messages)
      list.push_back(*protocol::Message::fromReceived(bytes));
    int removed = 0;
    // Process expects the whole batch to be done in one call, with the callback called once per
    // message.
    dispatcher_.ProcessRecvList(list, [&] { ++removed; });
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(removed, static_cast<int>(messages.size()));
  }

  std::vector<std::string> Alerts() { return clients_.clientAlertList().entries(); }

  // Only a whole-line match counts, not a prefix.
  bool Logged(const std::string& utf8) const {
    const auto lines = LogLines();
    return std::find(lines.begin(), lines.end(), utf8) != lines.end();
  }

  std::vector<std::string> RecvFiles() const {
    std::vector<std::string> names;
    for (const QString& name : QDir(folder_.path() + "/Recv").entryList(QDir::Files)) {
      names.push_back(name.toStdString());
    }
    return names;
  }

  std::uint64_t SessionCount(const std::string& name) {
    // The second column of SHOW SESSION STATUS is the value. This is the session of
    // database_.Mydb1(), the one the dispatcher is given.
    db::Result result = database_.Mydb1().query("SHOW SESSION STATUS LIKE '" + name + "'");
    result.next();
    return std::stoull(result.value(1));
  }
  std::uint64_t Commits() { return SessionCount("Com_commit"); }

  std::unique_ptr<peers::ClientPeer> LoginAs(const std::string& userId) {
    auto peer = std::make_unique<peers::ClientPeer>();
    peer->ConnectTo("127.0.0.1", clients_.serverPort());
    EXPECT_TRUE(WaitFor([&] { return peer->connected(); }));
    peer->Login(userId, '0');
    // Two frames must come back from the login before the peer is used, so later notices arrive
    // after that exchange.
    EXPECT_TRUE(WaitFor([&] { return peer->frames().size() >= 2; }));
    return peer;
  }

  QTemporaryDir folder_;
  ServerConfig config_;
  clients::ClientLink clients_{log_, settings_, config_};
  logging::ReceivedFiles receivedFiles_{log_, settings_};
  SendQueue sendQueue_;
  // The dispatcher takes clients_, receivedFiles_ and sendQueue_, so it is declared last.
  RecvDispatcher dispatcher_{database_, log_, settings_, clients_, receivedFiles_, sendQueue_};
};

TEST_F(RecvDispatchTest, ABatchDeliveredAndClosedRunsInArrivalOrderBetweenTwoCommits) {
  struct Call {
    std::string code;
    std::uint64_t commits;
  };
  std::vector<Call> calls;
  // Each handler notes the commit count it sees and returns true, so the message counts as
  // handled.
  auto record = [&](const protocol::Message& message) {
    calls.push_back({message.messageCode(), Commits()});
    return true;
  };
  for (const char* name : {"ProcRecvGIche", "ProcRecvJIche_102", "ProcRecv610100"}) {
    dispatcher_.SetHandler(name, record);
  }
  links::ReceiveLink link(log_, config_, dispatcher_);
  RecordingLog resolving;
  link.SetAllowedPeers(links::ReceivePeers::Resolve("127.0.0.1", {}, resolving));
  ASSERT_TRUE(link.Open());

  const std::uint64_t before = Commits();
  peers::UpstreamDelivery network;
  network.Deliver(
      "127.0.0.1", link.serverPort(),
      {{Answer("0112100", "000001", "0000").bytes(), Answer("0110100", "000002", "0000").bytes(),
        Answer("0610100", "000003", "0000").bytes()}});
  ASSERT_TRUE(
      WaitFor([&] { return network.done() && link.RecvList().empty() && calls.size() == 3; }));
  EXPECT_TRUE(network.ok());
  EXPECT_EQ(network.replies(), std::vector<std::string>(3, "1111"));
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].code, "0112100");
  EXPECT_EQ(calls[1].code, "0110100");
  EXPECT_EQ(calls[2].code, "0610100");
  // With before = N, each handler sees N+1, because one commit comes before the batch. After the
  // batch the count is N+2.
  for (const Call& call : calls) EXPECT_EQ(call.commits, before + 1) << call.code;
  EXPECT_EQ(Commits(), before + 2);
}

// Two answers approved by the same user give one notice, sent at the end of the batch or left
// for the notice timer.
TEST_F(RecvDispatchTest, OneNoticePerUserAtTheEndOfTheBatchOrForTheTimer) {
  // With 0, the notices go straight out after the batch. With 5, they stay in clientAlertList for
  // the timer.
  for (const int notiTime : {0, 5}) {
    SCOPED_TRACE(notiTime);
    Exec("DELETE FROM GICHE");
    for (int seqNo : {1, 2}) {
      // The notice goes to CFMID kim, not to UserId clerk.
      Exec("INSERT INTO GICHE (SendDate, SeqNo, sr_flag, UserId, CFMID) VALUES ('" +
           std::string(kToday) + "', " + std::to_string(seqNo) + ", '1', 'clerk', 'kim')");
    }
    settings_.gbCLIENT_NOTI_TIME = notiTime;
    auto kim = LoginAs("kim");
    log_.clear();

    // Seq 2 is answered under two codes. The two 0110100 answers for kim give a single
    // "0110100kim", and 0111100 gives its own notice, so two notices in all.
    Process({Answer("0110100", "000001", "0000").bytes(),
             Answer("0111100", "000002", "0000").bytes(),
             Answer("0110100", "000002", "0000").bytes()});

    EXPECT_EQ(ReadRow("GICHE", kToday, 1, {"sr_flag"})["sr_flag"], "4");
    EXPECT_EQ(ReadRow("GICHE", kToday, 2, {"sr_flag"})["sr_flag"], "4");
    EXPECT_TRUE(Logged("Client Alert Message ADD : [0110100-kim]"));
    EXPECT_TRUE(Logged("Client Alert Message ADD : [0111100-kim]"));
    const std::vector<std::string> expected = {"0110100kim", "0111100kim"};
    if (notiTime == 0) {
      EXPECT_TRUE(Alerts().empty());
      ASSERT_TRUE(WaitFor([&] { return kim->notices().size() >= 2; }));
      // The short wait would catch a third notice if one were sent.
      QTest::qWait(30);
      ASSERT_EQ(kim->notices().size(), 2u);
      EXPECT_EQ(kim->notices()[0].code, "0110100");
      EXPECT_EQ(kim->notices()[1].code, "0111100");
    } else {
      EXPECT_EQ(Alerts(), expected);
      QTest::qWait(30);
      EXPECT_TRUE(kim->notices().empty());
      // The list is emptied so the next case starts without notices.
      clients_.clientAlertList().Clear();
    }
    kim->Disconnect();
    // The next case logs kim in again only after this login is gone.
    ASSERT_TRUE(WaitFor([&] { return clients_.PersonList().empty(); }));
  }
}

// The owners of a batch's answers are looked up at its end, one statement per table and date
// for up to a thousand numbers, and the notices keep the order of their messages.
TEST_F(RecvDispatchTest, OwnersAreLookedUpTogetherAndNoticesKeepTheMessageOrder) {
  settings_.gbCLIENT_NOTI_TIME = 5;
  // Both handlers only return true, so the rows stay as they are and only the owner look-up is
  // tested.
  for (const char* name : {"ProcRecvGIche", "ProcRecvJIche_102"}) {
    dispatcher_.SetHandler(name, [](const protocol::Message&) { return true; });
  }
  const std::string today(kToday);
  std::string rows;
  for (int seqNo = 1; seqNo <= 1001; ++seqNo) {
    rows += std::string(rows.empty() ? "" : ",") + "('" + today + "', " + std::to_string(seqNo) +
            ", 'u" + std::to_string(seqNo) + "')";
  }
  Exec("INSERT INTO GICHE (SendDate, SeqNo, CFMID) VALUES " + rows);
  Exec("INSERT INTO GICHE (SendDate, SeqNo, CFMID) VALUES ('" + std::string(kYesterday) +
       "', 1, 'choi')");
  // For 0112100 the owner comes from CMSJICHE102's UserId, here park.
  Exec("INSERT INTO CMSJICHE102 (SendDate, SeqNo, UserId) VALUES ('" + today + "', 1, 'park')");
  protocol::Message yesterdays = Answer("0111100", "000001", "0000");
  yesterdays.setSendDate(std::string(kYesterday));

  // The expected owners are as follows. 0110100 000001 goes to u1, 9000880 to everyone, and
  // 0112100 to park. Yesterday's 0111100 000001 goes to choi, and seq 009999 has no row.
  std::vector<std::string> batch = {
      Answer("0110100", "000001", "0000").bytes(), Answer("9000880", "000002", "0000").bytes(),
      Answer("0112100", "000001", "0000").bytes(), yesterdays.bytes(),
      Answer("0110100", "009999", "0000").bytes()};  // no row: notice without a user
  std::vector<std::string> expected = {"0110100u1", "9000880ALL", "0112100park", "0111100choi",
                                       "0110100"};
  for (int seqNo = 1001; seqNo >= 2; --seqNo) {
    // 1000000 + seqNo without its first digit gives six digits, so 1001 becomes "001001" and 2
    // becomes "000002". The numbers are sent in falling order, so the notices follow the messages,
    // not the look-up.
    batch.push_back(Answer("0111100", std::to_string(1000000 + seqNo).substr(1), "0000").bytes());
    expected.push_back("0111100u" + std::to_string(seqNo));
  }
  // Selects are counted on the dispatcher's session, from before the batch.
  const std::uint64_t selects = SessionCount("Com_select");

  Process(batch);

  EXPECT_EQ(Alerts(), expected);
  // Today's GICHE twice (1000 numbers, then 1), yesterday's once, CMSJICHE102 once.
  EXPECT_EQ(SessionCount("Com_select") - selects, 4u);
}

TEST_F(RecvDispatchTest, TheCommonNoticeKeepsItsBodyAndTellsEveryone) {
  settings_.gbSR_MODE = 1;
  settings_.gbCLIENT_NOTI_TIME = 5;
  protocol::Message notice = Answer("9000880", "000009", "0000");
  // The body is 180 bytes at offset 120. Since substr(120) is also 180 bytes, the message ends at
  // 300.
  const std::string body = "공지 사항"_cp949 + std::string(171, ' ');
  notice.writeText(120, 180, body);
  notice.writeText(292, 3, "END");  // trailing text after blanks, then blanks again

  Process({notice.bytes()});

  // The blanks inside the notice and at its end are kept in gbCommMsg, not trimmed.
  EXPECT_EQ(settings_.gbCommMsg, notice.bytes().substr(120));
  EXPECT_EQ(settings_.gbCommMsg.size(), 180u);
  EXPECT_EQ(Alerts(), std::vector<std::string>{"9000880ALL"});
  // Even in automatic mode this notice is not saved to a file.
  EXPECT_TRUE(RecvFiles().empty());
}

TEST_F(RecvDispatchTest, WhatIsSavedInAutomaticMode) {
  settings_.gbSR_MODE = 1;
  settings_.gbCLIENT_NOTI_TIME = 5;
  InsertRow("GICHE", kToday, 1);
  InsertRow("GICHE", kToday, 2);
  // The dump before the batch is compared after it, so none of the three messages may change
  // GICHE.
  const std::string before = TableDump("GICHE");
  protocol::Message handled = Answer("0610100", "000001", "0000");
  // The inquired number 000009 has no row among those inserted.
  handled.writeText(handlers::kInquiredTransferNumber, "000009");
  // A number that would change what the statement does: the handler refuses it.
  const protocol::Message injected = Answer("0110100", "0 OR 1", "0000");
  const protocol::Message unknownCode = Answer("0999999", "000003", "0000");

  Process({handled.bytes(), injected.bytes(), unknownCode.bytes()});

  EXPECT_EQ(TableDump("GICHE"), before);
  EXPECT_TRUE(Logged("Window Message 내 업무구분코드 오류"));
  // Only the handled message gives a notice. The refused number and the unknown code give none.
  EXPECT_EQ(Alerts(), std::vector<std::string>{"0610100"});  // no ICHERESULT row: no owner
  const auto files = RecvFiles();
  ASSERT_EQ(files.size(), 1u);
  // Only the name's prefix is fixed.
  EXPECT_EQ(files[0].substr(0, 7), "G_IcR_2");
  QFile file(folder_.path() + "/Recv/" + QString::fromStdString(files[0]));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The file holds the message bytes followed by "\r\n".
  EXPECT_EQ(file.readAll().toStdString(), handled.bytes() + "\r\n");

  // Not in automatic mode: nothing is saved.
  settings_.gbSR_MODE = 0;
  handled.setSeqNo("000004");
  Process({handled.bytes()});
  // In manual mode no second file appears.
  EXPECT_EQ(RecvFiles().size(), 1u);
}

TEST_F(RecvDispatchTest, AMessageItsHandlerCannotTakeDoesNotStopTheBatch) {
  settings_.gbSR_MODE = 1;
  settings_.gbCLIENT_NOTI_TIME = 5;
  Exec("INSERT INTO GICHE (SendDate, SeqNo, CFMID) VALUES ('" + std::string(kToday) +
       "', 2, 'kim')");
  // Only seq 000001 throws. Seq 000002 goes through the handler as usual.
  dispatcher_.SetHandler("ProcRecvGIche", [](const protocol::Message& message) -> bool {
    if (message.seqNo() == "000001") throw std::runtime_error("boom");
    return true;
  });

  Process({Answer("0110100", "000001", "0000").bytes(),
           Answer("0610300", "000005", "0000").bytes(),  // handler not bound yet
           Answer("0110100", "000002", "0000").bytes()});

  EXPECT_TRUE(Logged("0110100 handler error, message not handled : ProcRecvGIche : boom"));
  EXPECT_TRUE(Logged("0610300 handler not available : ProcRecv610300"));
  // Neither is lost: each stands whole in the log.
  EXPECT_TRUE(
      Logged("0110100 not handled, message : " + Answer("0110100", "000001", "0000").bytes()));
  EXPECT_TRUE(
      Logged("0610300 not handled, message : " + Answer("0610300", "000005", "0000").bytes()));
  // Only seq 2, whose row names kim, gives a notice.
  EXPECT_EQ(Alerts(), std::vector<std::string>{"0110100kim"});
  // The unbound one's file is kept as any of its kind; the failed one's is not.
  std::vector<std::string> numbers;
  for (const std::string& name : RecvFiles()) {
    QFile file(folder_.path() + "/Recv/" + QString::fromStdString(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Bytes 65 to 70 of each saved file hold the message's number, as the expected values show.
    numbers.push_back(file.readAll().toStdString().substr(65, 6));
  }
  // The order of the listing is not relied on.
  std::sort(numbers.begin(), numbers.end());
  EXPECT_EQ(numbers, (std::vector<std::string>{"000002", "000005"}));

  // An unknown handler name, given here with an empty function, is refused with invalid_argument
  // when it is bound.
  EXPECT_THROW(dispatcher_.SetHandler("ProcRecvNothing", {}), std::invalid_argument);
}

TEST_F(RecvDispatchTest, TheOwnerLookUpTakesOnlyDigitsAndEscapesTheDate) {
  settings_.gbCLIENT_NOTI_TIME = 5;
  dispatcher_.SetHandler("ProcRecv310400", [](const protocol::Message&) { return true; });
  dispatcher_.SetHandler("ProcRecvGIche", [](const protocol::Message&) { return true; });
  // For 0310400 the owner is VAS_TRSUM's UserId. Seq 1 has an empty one, seq 2 has lee.
  Exec("INSERT INTO VAS_TRSUM (SendDate, SeqNo, UserId) VALUES ('" + std::string(kToday) +
       "', 1, ''), ('" + std::string(kToday) + "', 2, 'lee')");
  protocol::Message quotedDate = Answer("0110100", "000003", "0000");
  // A quote, a comment marker and a backslash make up the date that the look-up must escape.
  quotedDate.setSendDate("2024'--\\");

  Process({Answer("0310400", "000001", "0000").bytes(),  // empty user id: no notice
           Answer("0310400", "000002", "0000").bytes(),
           Answer("0110100", "0 OR 1", "0000").bytes(),  // handled, yet no look-up
           quotedDate.bytes()});

  EXPECT_TRUE(Logged("Client Alert SeqNo not digits, no notice : 0110100 : 0 OR 1"));
  for (const std::string& line : LogLines()) {
    EXPECT_EQ(line.find("look-up error"), std::string::npos) << line;
  }
  // Seq 1 gets no notice, and "0 OR 1" is skipped with a log line. The quoted date finds no row,
  // so it gives a bare "0110100".
  EXPECT_EQ(Alerts(), (std::vector<std::string>{"0310400lee", "0110100"}));
}

TEST_F(RecvDispatchTest, ServiceOtherThanOursIsDroppedWithItsPacketErrorLines) {
  const protocol::Message wrong = [] {
    protocol::Message message = Answer("0110100", "000001", "0000");
    message.setService("ABC");
    return message;
  }();
  InsertRow("GICHE", kToday, 1);
  const std::string before = TableDump("GICHE");
  log_.clear();

  // Process also expects the dropped message to count as done.
  Process({wrong.bytes()});

  const std::vector<std::string> expected = {
      wrong.bytes().substr(0, 120), "Packet Error : Not QX2 OR VAS", "RecvList : " + wrong.bytes(),
      "CopyData : " + wrong.bytes()};
  // After the clear, these four lines are all the log holds.
  EXPECT_EQ(log_.lines(), expected);
  EXPECT_EQ(TableDump("GICHE"), before);
  EXPECT_TRUE(Alerts().empty());
}

TEST_F(RecvDispatchTest, AHandledVirtualAccountTotalsRequestAppliesTheArmingRule) {
  int armed = 0;
  // Each arming request is counted through the queue's signal.
  QObject::connect(&sendQueue_, &SendQueue::armingRequested, [&] { ++armed; });
  for (const bool handled : {false, true}) {
    // In both passes the handler appends an owed message, but only the pass that returns true is
    // expected to arm. It captures handled by reference, which holds because the handler is called
    // within its own pass.
    dispatcher_.SetHandler("ProcRecv300400", [&](const protocol::Message&) {
      sendQueue_.AppendOwed(protocol::Message());
      return handled;
    });
    Process({Answer("0300400", "000001", "0000").bytes()});
  }
  // One arm, from the handled pass only.
  EXPECT_EQ(armed, 1);
  EXPECT_TRUE(Alerts().empty());
}

TEST_F(RecvDispatchTest, FailuresAroundTheHandlersAreLogged) {
  settings_.gbSR_MODE = 1;
  dispatcher_.SetHandler("ProcRecv200300", [](const protocol::Message&) { return true; });
  // Recv/ cannot be made under a file.
  QFile blocker(folder_.path() + "/blocked");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  // Recv cannot be made under this path, because it names a file.
  settings_.gbExePath = blocker.fileName().toStdString() + "/";
  Process(
      {Answer("0200300", "000001", "0000").bytes(), Answer("0200300", "000002", "0000").bytes()});
  int saveErrors = 0;
  // Each bool adds 0 or 1, so both messages give a save error and the batch still finishes.
  for (const std::string& line : LogLines())
    saveErrors += line.starts_with("SaveFile Error : 0200300");
  EXPECT_EQ(saveErrors, 2);

  // A database that cannot commit leaves the batch waiting.
  database_.Mydb1().disconnect();
  links::ReceivedMessages list = {Answer("0200300", "000003", "0000")};
  dispatcher_.ProcessRecvList(list, [] {});
  // The message stays in the list after the commit before the batch fails.
  EXPECT_EQ(list.size(), 1u);
  const auto lines = LogLines();
  EXPECT_TRUE(lines.back().starts_with("ProcessRecvList Commit Error (before batch) : "));
}

// A message whose handler the loss of the database connection cut off stays first in the list,
// not done, and runs again at the next try, as often as it takes: it is never given up.
TEST_F(RecvDispatchTest, AMessageCutByALostConnectionRunsAgainAtTheNextTry) {
  struct Case {
    // With 1 cut, the first call removes nothing and the second removes both. With 6 cuts, six
    // empty calls come before the one that removes both.
    int cuts;                   // tries the handler kills its own session in
    std::vector<int> removals;  // entries done by each try, until the list is empty
  };
  const Case cases[] = {
      {1, {0, 2}},
      {6, {0, 0, 0, 0, 0, 0, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cuts);
    int calls = 0;
    int stored = 0;
    dispatcher_.SetHandler("ProcRecvGIche", [&](const protocol::Message&) -> handlers::Outcome {
      // calls counts across ProcessRecvList calls. Once the cuts are used up, the same handler
      // stores both messages.
      if (++calls <= c.cuts) {
        try {
          // The statement kills the handler's own session, and the resulting db::Error is turned
          // into a failed outcome.
          database_.Mydb1().exec("KILL CONNECTION CONNECTION_ID()");
        } catch (const db::Error& error) {
          return handlers::Outcome::Failed(error);
        }
      }
      ++stored;
      return true;
    });
    const protocol::Message first = Answer("0110100", "000001", "0000");
    links::ReceivedMessages list{
        *protocol::Message::fromReceived(first.bytes()),
        *protocol::Message::fromReceived(Answer("0110100", "000002", "0000").bytes())};
    std::vector<int> removals;
    // The loop is bounded by the expected number of calls, so a list that never empties does not
    // hang the test.
    while (!list.empty() && removals.size() < c.removals.size()) {
      int removed = 0;
      dispatcher_.ProcessRecvList(list, [&] { ++removed; });
      removals.push_back(removed);
    }
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(removals, c.removals);
    // Each message is stored once, however many tries it took.
    EXPECT_EQ(stored, 2);
    EXPECT_FALSE(
        Logged("0110100 not handled, 1927 Connection was killed, message : " + first.bytes()));
    EXPECT_TRUE(
        Logged("ProcessRecvList stopped, database connection lost during 0110100 000001 : 1927 "
               "Connection was killed : 2 message(s) wait, that one again"));
  }
}

// A statement that meets a passing error of the database keeps its message first in the list:
// the batch stops there with the error named, and the next try goes on from that message, in
// order, storing each once. An error of the statement itself (a trigger's refusal) ends that
// message's turn not handled, logged whole with the error, and the batch goes on.
TEST_F(RecvDispatchTest, APassingDatabaseErrorKeepsTheMessageForTheNextTry) {
  // A held row gives up after one second, so the 1205 case fails quickly.
  database_.Mydb1().exec("SET SESSION innodb_lock_wait_timeout = 1");
  // The database's answer to an UPDATE of a row, as a test sets it.
  Exec("CREATE TABLE refusal (SeqNo INT NOT NULL, number INT NOT NULL, text VARCHAR(200))");
  // The trigger raises the error number and text stored in refusal for the row being updated. This
  // lets a test choose the database's answer for seq 1.
  Exec(
      "CREATE TRIGGER giche_refusal BEFORE UPDATE ON giche FOR EACH ROW BEGIN "
      "DECLARE refused INT DEFAULT (SELECT number FROM refusal WHERE SeqNo = NEW.SeqNo); "
      "DECLARE why VARCHAR(200) DEFAULT (SELECT text FROM refusal WHERE SeqNo = NEW.SeqNo); "
      "IF refused IS NOT NULL THEN "
      "SIGNAL SQLSTATE 'HY000' SET MYSQL_ERRNO = refused, MESSAGE_TEXT = why; END IF; END");
  // The AFTER trigger records each update that went through, in order, so "1,2" shows the stored
  // order.
  Exec("CREATE TABLE answered (id INT AUTO_INCREMENT PRIMARY KEY, SeqNo INT NOT NULL)");
  Exec(
      "CREATE TRIGGER giche_answered AFTER UPDATE ON giche FOR EACH ROW "
      "INSERT INTO answered (SeqNo) VALUES (NEW.SeqNo)");

  struct Case {
    const char* label;
    unsigned int number;  // 1205: another session holds the row
    std::string text;
    bool passing;
  };
  const Case cases[] = {
      {"a row another session holds", 1205,
       "Lock wait timeout exceeded; try restarting transaction", true},
      {"a full table", 1114, "The table 'giche' is full", true},
      {"a deadlock", 1213, "Deadlock found when trying to get lock; try restarting transaction",
       true},
      {"a read-only server", 1290,
       "The MariaDB server is running with the --read-only option so it cannot execute this "
       "statement",
       true},
      {"a trigger's refusal", 1644, "transfers to this account are refused", false},
  };
  const protocol::Message first = Answer("0110100", "000001", "0000");
  const protocol::Message second = Answer("0110100", "000002", "0000");
  // For example, "14" means seq 1 is still '1' and seq 2 is answered.
  const auto flags = [&] {
    return QueryRows(testDb_.connection(),
                     "SELECT GROUP_CONCAT(SR_Flag ORDER BY SeqNo SEPARATOR '') FROM giche")[0];
  };
  const auto answered = [&] {
    return QueryRows(testDb_.connection(),
                     "SELECT IFNULL(GROUP_CONCAT(SeqNo ORDER BY id), '') FROM answered")[0];
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Exec("DELETE FROM giche");
    Exec("DELETE FROM answered");
    InsertRow("GICHE", kToday, 1);
    InsertRow("GICHE", kToday, 2);
    db::Connection holder(testDb_.settings());
    holder.connect();
    // Only the 1205 case holds row 1 from another session. Every other case gets its error from
    // the trigger.
    if (c.number == 1205) {
      holder.exec("START TRANSACTION");
      holder.exec("SELECT * FROM giche WHERE SeqNo = 1 FOR UPDATE");
    } else {
      Exec("INSERT INTO refusal VALUES (1, " + std::to_string(c.number) + ", " +
           testDb_.connection().quote(c.text) + ")");
    }
    log_.clear();
    links::ReceivedMessages list{first, second};
    int removed = 0;
    dispatcher_.ProcessRecvList(list, [&] { ++removed; });

    // For example, "1114 The table 'giche' is full".
    const std::string error = std::to_string(c.number) + " " + c.text;
    const auto lines = LogLines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.starts_with("ProcRecvGIche Update Sql Error : [0110100000001][UPDATE GICHE ") &&
             line.ends_with("] : " + error);
    }));
    const std::string stopped =
        "ProcessRecvList stopped, database error during 0110100 000001 : " + error +
        " : 2 message(s) wait, that one again";
    // Each case logs exactly one of the two lines: a stop for a passing error, or the whole
    // message for a refusal.
    EXPECT_EQ(Logged(stopped), c.passing);
    EXPECT_EQ(Logged("0110100 not handled, " + error + ", message : " + first.bytes()), !c.passing);
    // The stop came from the error, not from the batch's turn running out.
    EXPECT_FALSE(dispatcher_.Yielded());
    if (!c.passing) {
      // The other message's turn came all the same.
      EXPECT_TRUE(list.empty());
      EXPECT_EQ(removed, 2);
      // Seq 1 stays '1', while seq 2 was answered and recorded.
      EXPECT_EQ(flags(), "14");
      EXPECT_EQ(answered(), "2");
      Exec("DELETE FROM refusal");
      continue;
    }
    // Nothing done, nothing stored: the second waits behind the first.
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(flags(), "11");
    // Not even the first message's trigger row remains.
    EXPECT_EQ(answered(), "");

    // Dropping the holder ends its transaction, which frees row 1.
    holder.disconnect();
    Exec("DELETE FROM refusal");
    dispatcher_.ProcessRecvList(list, [&] { ++removed; });
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(removed, 2);
    EXPECT_EQ(flags(), "44");
    EXPECT_EQ(answered(), "1,2");
    EXPECT_FALSE(Logged("0110100 not handled, message : " + first.bytes()));
  }
}

// A batch of slow messages gives the links their turn now and then: a call ends once it has
// worked for kTurn, and the next goes on with the message after, in order.
TEST_F(RecvDispatchTest, ABatchOfSlowMessagesYieldsAfterItsTurn) {
  std::vector<std::string> handled;
  dispatcher_.SetHandler("ProcRecvGIche", [&](const protocol::Message& message) {
    // If kTurn is T, each message takes T/3 + 1 ms, so three take T + 3 ms, longer than T.
    std::this_thread::sleep_for(RecvDispatcher::kTurn / 3 + std::chrono::milliseconds(1));
    handled.push_back(message.seqNo());
    return true;
  });
  links::ReceivedMessages list;
  std::vector<std::string> sent;
  for (int i = 1; i <= 12; ++i) {
    const std::string number = std::to_string(i);
    // The number is zero-padded to six digits, so 7 becomes "000007".
    sent.push_back(std::string(6 - number.size(), '0') + number);
    list.push_back(Answer("0110100", sent.back(), "0000"));
  }
  std::vector<int> perCall;
  while (!list.empty() && perCall.size() < sent.size()) {
    int removed = 0;
    dispatcher_.ProcessRecvList(list, [&] { ++removed; });
    perCall.push_back(removed);
    // A call reports that it yielded exactly when it left messages behind.
    EXPECT_EQ(dispatcher_.Yielded(), !list.empty());
  }
  EXPECT_TRUE(list.empty());
  // Across all the calls, the messages were handled in the order sent.
  EXPECT_EQ(handled, sent);
  ASSERT_GE(perCall.size(), 3u);
  for (const int removed : perCall) {
    EXPECT_GE(removed, 1);
    // Each call handles at least one message, so it makes progress, and at most three before its
    // turn is over.
    EXPECT_LE(removed, 3);
  }
}

}  // namespace
}  // namespace kovo::dispatch
