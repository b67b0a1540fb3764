// A received message whose handler runs more than one statement, against a database that fails
// or stalls one of them for a while, or a network that delivers the message twice: every
// message ends done, its work once (rows, replies, SMS, walk steps, open state), and nothing is
// logged "not handled".

#include <gtest/gtest.h>

#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/text.h"
#include "server/builders/request_builders.h"
#include "server/clients/client_link.h"
#include "server/dispatch/install_handlers.h"
#include "server/dispatch/recv_dispatcher.h"
#include "server/handlers/business_day_handlers.h"
#include "server/handlers/notice_handlers.h"
#include "server/handlers/rerequest_answer_handlers.h"
#include "server/logging/received_files.h"
#include "server/sms/auto_sms_service.h"
#include "tests/db/notice_fixture.h"
#include "tests/support/session_cutting_relay.h"
#include "tests/support/test_application.h"

namespace kovo::handlers {
namespace {

// The payee account as the 15-character field holds it: the eleven digits of the daesang row's
// BANKNO, followed by four spaces.
const std::string kAccount = "11122233344    ";

// The server's handlers over the fixture's database, queue and bank records, with the real SMS.
struct Handlers {
  // Members are built in declaration order, not in the order of this list. Builders therefore
  // precede sms, sms precedes transfers and notices, and clients and files precede the dispatcher.
  // Moving a field above one it takes would hand it an object not yet built.
  Handlers(database::ServerDatabase& database, Log& log, SharedSettings& settings,
           ServerConfig& config, SendQueue& queue, numbering::MessageNumbering& numbering,
           banks::BankServices& services, banks::BankList& banks)
      : clients(log, settings, config),
        files(log, settings),
        builders(database, log, queue, config, settings),
        sms(database, log, numbering, builders, config),
        transfers(database, log, settings, sms),
        notices(services, banks, settings, sms),
        reRequests(services),
        businessDay(services, banks, settings, {}),
        dispatcher(database, log, settings, clients, files, queue) {
    // The four handler groups are installed only after the dispatcher exists, so messages of their
    // codes reach these objects and are not logged as not handled.
    dispatch::InstallTransferAnswerHandlers(dispatcher, transfers);
    dispatch::InstallNoticeHandlers(dispatcher, notices);
    dispatch::InstallReRequestAnswerHandlers(dispatcher, reRequests);
    dispatch::InstallBusinessDayHandlers(dispatcher, businessDay);
  }

  clients::ClientLink clients;
  logging::ReceivedFiles files;
  builders::RequestBuilders builders;
  sms::AutoSmsService sms;
  TransferAnswerHandlers transfers;
  NoticeHandlers notices;
  ReRequestAnswerHandlers reRequests;
  BusinessDayHandlers businessDay;
  dispatch::RecvDispatcher dispatcher;
};

// kNone arms nothing. kLocked is held by a second session in the test. kRefused and kSlow are
// armed as a trigger by Arm.
enum class Fault {
  kNone,
  kRefused,  // a trigger answers the statement with 1205 (a lock wait that ran out)
  kSlow,     // a trigger sleeps past the read bound: the try is cut, the database goes on
  kLocked,   // another session holds the table (LOCK TABLES ... WRITE)
};

// Each test works on the fixture's database, queue, log and bank list, so the test itself clears
// them between cases.
class RetriedMessagesTest : public NoticeFixture {
 protected:
  static void SetUpTestSuite() { TestCoreApplication(); }

  // The bounds are set on Mydb1 before any Handlers is built, so every statement a handler runs
  // waits about a second at most.
  void SetUp() override {
    // Lock waits and the read bound as DB_LOCK_WAIT_TIME 1 would set them, shorter still for
    // the read, so a stalled statement costs a second.
    database_.Mydb1().setBounds({1, 1});
    settings_.gbSmsID = "SMSID";
    // Both SMS switches are on, which is why the cases that count sms_trans rows expect one per
    // texted message.
    settings_.gbSMS_AUTO_SU_SUCCESS = true;
    settings_.gbSMS_AUTO_TA_ERR = true;
    config_.Opt = "KOVO"_cp949;
    // This daesang row is the payee found for SMS. Its account and bank match what Transfer and
    // TransferFailure write, and the case that locks daesang stalls this look-up.
    Exec("INSERT INTO allbank (bankid, bankname) VALUES ('20', 'WOORI')");
    Exec(
        "INSERT INTO daesang (NAME, BANKNO, BANKID, TelNo_1, TelNo_2, TelNo_3) VALUES "
        "('KIM', '11122233344', '20', '010', '1234', '5678')");
    // The fault table is the switch every trigger reads: a trigger acts only while a row names its
    // table. Emptying this table disarms all triggers without dropping them.
    Exec("CREATE TABLE fault (tbl VARCHAR(20) NOT NULL)");
  }

  // A trigger on `table` that, while table fault names it, refuses or stalls `operation`.
  void Arm(Fault fault, const std::string& table, const std::string& operation) {
    // kSlow sleeps 2 s, past the 1 s read bound from SetUp, so the server's try is cut while the
    // database finishes the statement. Any other fault passed here raises errno 1205.
    const std::string action =
        fault == Fault::kSlow
            ? "DO SLEEP(2)"
            : "SIGNAL SQLSTATE 'HY000' SET MYSQL_ERRNO = 1205, MESSAGE_TEXT = 'Lock wait "
              "timeout exceeded; try restarting transaction'";
    // One trigger per table, named fault_ plus the table. A second Arm on the same table in one
    // case would fail, so each case drops these first. The check runs once for each row touched.
    Exec("CREATE TRIGGER fault_" + table + " BEFORE " + operation + " ON " + table +
         " FOR EACH ROW BEGIN IF (SELECT COUNT(*) FROM fault WHERE tbl = '" + table +
         "') > 0 THEN " + action + "; END IF; END");
    // The trigger acts only from here on, until the fault table is emptied.
    Exec("INSERT INTO fault VALUES ('" + table + "')");
  }

  // Runs the batch: `faulty` tries while the fault holds, then tries until it is done.
  void Process(Handlers& server, const std::vector<protocol::Message>& messages, Fault fault,
               int faulty, const std::function<void()>& clear) {
    // The dispatcher takes done messages out of the list and keeps the rest for another pass, so
    // an empty list means every message is done.
    links::ReceivedMessages list(messages.begin(), messages.end());
    for (int i = 0; i < faulty; ++i) {
      server.dispatcher.ProcessRecvList(list, {});
      // Each faulty pass must leave work undone, or the case proves no retry. A fatal failure here
      // ends only Process, not the calling test.
      ASSERT_FALSE(list.empty()) << "try " << i;
      // A cut connection is not tried again for a moment.
      if (fault == Fault::kSlow) QTest::qWait(1100);
    }
    // The fault is lifted between the faulty passes and the rest.
    clear();
    // At most 20 more passes, 300 ms apart: about six seconds before the list is judged stuck.
    for (int i = 0; i < 20 && !list.empty(); ++i) {
      server.dispatcher.ProcessRecvList(list, {});
      if (!list.empty()) QTest::qWait(300);
    }
    EXPECT_TRUE(list.empty());
  }

  // Reads the first column of the first row as a number. An empty result throws from at, and a
  // non-numeric one throws from stoi.
  int Count(const std::string& sql) { return std::stoi(Rows(sql).at(0)); }
  int QueuedOf(const std::string& code) const {
    int count = 0;
    // The message code sits in the 7 bytes at offset 58. The comparison adds 1 per match, so two
    // identical replies count as 2.
    for (const std::string& message : Queued()) count += message.substr(58, 7) == code;
    return count;
  }
  // A substring match over every log line, so a longer line that holds the text also counts.
  bool LoggedWith(const std::string& part) const {
    for (const std::string& line : LogLines()) {
      if (line.find(part) != std::string::npos) return true;
    }
    return false;
  }
};

// A transfer answer of `code` for row `seqNo`, a success the payee is texted for.
protocol::Message Transfer(const std::string& code, const std::string& seqNo) {
  // Response 0000 makes it a success. The account, bank 20 and amount let the payee be found in
  // daesang and texted.
  protocol::Message answer = Answer(code, seqNo, "0000");
  answer.writeText(120, 15, kAccount);
  answer.writeText(149, 2, "20");
  answer.writeNumber(151, 13, "100000");
  return answer;
}

// Carries the same account at offset 157, so the failure notice finds the daesang payee for its
// SMS.
protocol::Message TransferFailure(int number) {
  protocol::Message notice = Notice("0400100", number);
  notice.writeText(157, 15, kAccount);
  return notice;
}

protocol::Message WalkAnswer(int number) {
  protocol::Message answer = Notice("0210640", number, "20", "QX2", "000200", kYesterday);
  answer.writeText(119, 1, "B");
  return answer;
}

// FIRM0001 matches the startcms row each case inserts for bank 20.
protocol::Message OpenAnswer() {
  protocol::Message answer = Answer("0810100", "000300", "0000");
  answer.setFirmId("FIRM0001");
  return answer;
}

TEST_F(RetriedMessagesTest, EachMessageIsDoneOnceWhateverTheDatabaseDoesBetweenItsSteps) {
  struct Case {
    const char* name;
    std::vector<protocol::Message> messages;
    Fault fault;
    std::string table;      // where the fault is
    std::string operation;  // INSERT or UPDATE, for a trigger
    int faultyTries;
    std::vector<std::pair<std::string, int>> counts;  // statement, rows expected
    std::vector<std::pair<std::string, int>> queued;  // message code, messages expected
  };
  const std::string gicheAnswered =
      "SELECT COUNT(*) FROM giche WHERE SR_Flag = '4' AND ErrCode = '0000'";
  const std::string smsRows = "SELECT COUNT(*) FROM sms_trans";
  // Each case runs faultyTries passes under its fault, then checks row counts and queued replies.
  // For example, the first case cuts the deposit INSERT five times and still expects exactly one
  // deposit row and one 0210300 reply.
  const Case cases[] = {
      {"a deposit notice whose INSERT is cut five times",
       {Notice("0200300", 1)},
       Fault::kSlow,
       "deposit",
       "INSERT",
       5,
       {{"SELECT COUNT(*) FROM deposit", 1}},
       {{"0210300", 1}}},
      {"a transfer answer whose UPDATE is cut",
       {Transfer("0110100", "000001")},
       Fault::kSlow,
       "giche",
       "UPDATE",
       1,
       {{gicheAnswered, 1}, {smsRows, 1}},
       {{"0900900", 1}}},
      {"collection answers while SMS_Trans is locked",
       {Transfer("0112100", "000001"), Transfer("0112100", "000002")},
       Fault::kLocked,
       "sms_trans",
       "",
       1,
       {{"SELECT COUNT(*) FROM cmsjiche102 WHERE SR_Flag = '4'", 2}, {smsRows, 2}},
       {{"0900900", 2}}},
      {"a transfer answer whose SMS row is refused",
       {Transfer("0110100", "000001")},
       Fault::kRefused,
       "sms_trans",
       "INSERT",
       2,
       {{gicheAnswered, 1}, {smsRows, 1}},
       {{"0900900", 1}}},
      {"a transfer answer whose SMS row is cut",
       {Transfer("0110100", "000001")},
       Fault::kSlow,
       "sms_trans",
       "INSERT",
       1,
       {{gicheAnswered, 1}, {smsRows, 1}},
       {{"0900900", 1}}},
      {"a transfer answer whose payee look-up waits for a lock",
       {Transfer("0110100", "000001")},
       Fault::kLocked,
       "daesang",
       "",
       1,
       {{gicheAnswered, 1}, {smsRows, 1}},
       {{"0900900", 1}}},
      {"a transfer answer without a message number for its SMS",
       {Transfer("0110100", "000001")},
       Fault::kRefused,
       "descalloc",
       "UPDATE",
       1,
       {{gicheAnswered, 1}, {smsRows, 1}},
       {{"0900900", 1}}},
      {"a transfer answer delivered twice",
       {Transfer("0110100", "000001"), Transfer("0110100", "000001")},
       Fault::kNone,
       "",
       "",
       0,
       {{gicheAnswered, 1}, {smsRows, 1}},
       {{"0900900", 1}}},
      {"a transfer failure notice whose SMS row is refused",
       {TransferFailure(1)},
       Fault::kRefused,
       "sms_trans",
       "INSERT",
       1,
       {{"SELECT COUNT(*) FROM ta_iche_err", 1}, {smsRows, 1}},
       {{"0410100", 1}, {"0900900", 1}}},
      {"a transfer failure notice whose INSERT is cut",
       {TransferFailure(1)},
       Fault::kSlow,
       "ta_iche_err",
       "INSERT",
       1,
       {{"SELECT COUNT(*) FROM ta_iche_err", 1}, {smsRows, 1}},
       {{"0410100", 1}, {"0900900", 1}}},
      {"a result answer whose second UPDATE is refused",
       {[] {
         // Built by a lambda that is called at once, because this answer needs two fields beyond
         // what Answer writes.
         protocol::Message answer = Answer("0610100", "000002", "0000");
         answer.writeNumber(128, 6, "1");
         answer.writeText(234, 4, "0000");
         return answer;
       }()},
       Fault::kRefused,
       "giche",
       "UPDATE",
       1,
       {{"SELECT COUNT(*) FROM icheresult WHERE SR_Flag = '4'", 1}, {gicheAnswered, 1}},
       {}},
      {"a walk answer delivered twice",
       {WalkAnswer(5), WalkAnswer(5)},
       Fault::kNone,
       "",
       "",
       0,
       {{"SELECT COUNT(*) FROM deposit", 1}},
       {{"0200640", 1}}},
      {"an open answer whose STARTCMS row is refused",
       {OpenAnswer()},
       Fault::kRefused,
       "startcms",
       "INSERT",
       1,
       {{"SELECT COUNT(*) FROM startcms WHERE RECEIVEDATE = '20240305' AND OPENSTAT = 'Y'", 1}},
       {{"0200640", 1}, {"0200970", 1}, {"0200650", 1}, {"0400640", 1}}},
  };
  // Every table a case arms, so that each fault_ trigger from the previous case can be dropped.
  const char* const tables[] = {"deposit", "giche",     "cmsjiche102", "icheresult", "sms_trans",
                                "daesang", "descalloc", "ta_iche_err", "startcms"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* table : tables) Exec(std::string("DROP TRIGGER IF EXISTS fault_") + table);
    // The fault table is emptied with the others, which disarms any trigger left behind. The
    // allbank and daesang rows from SetUp stay.
    for (const char* table : {"deposit", "giche", "cmsjiche102", "icheresult", "sms_trans",
                              "ta_iche_err", "startcms", "descalloc", "fault"}) {
      Exec(std::string("DELETE FROM ") + table);
    }
    queue_.Clear();
    log_.clear();
    banks_.Clear();
    AddBank("20", "QX2");
    // The descalloc row of today lets the SMS get a message number. One case refuses its UPDATE.
    Exec("INSERT INTO descalloc (descdate, maxdescno) VALUES ('20240305', 100)");
    // Yesterday's open row. The open-answer case expects a separate row for today with OPENSTAT
    // 'Y'.
    Exec(
        "INSERT INTO startcms (BANKID, FIRMID, RECEIVEDATE, OPENSTAT) VALUES "
        "('20', 'FIRM0001', '20240304', 'Y')");
    // Rows 1 and 2 of today match the sequence numbers 000001 and 000002 that the transfer and
    // collection answers carry.
    for (const char* table : {"giche", "cmsjiche102"}) {
      InsertRow(table, kToday, 1);
      InsertRow(table, kToday, 2);
    }
    InsertRow("icheresult", kToday, 2);
    // A fresh Handlers is built per case, after the bank list has been rebuilt.
    Handlers server(database_, log_, settings_, config_, queue_, numbering_, services_,
                    banks_);

    // A second session. For kLocked it holds a WRITE lock, so the server's statements on that
    // table wait. Disconnecting it in clear ends the session and releases the lock.
    db::Connection holder(testDb_.settings());
    holder.connect();
    switch (c.fault) {
      case Fault::kNone:
        break;
      case Fault::kLocked:
        holder.exec("LOCK TABLES " + c.table + " WRITE");
        break;
      case Fault::kRefused:
      case Fault::kSlow:
        Arm(c.fault, c.table, c.operation);
        break;
    }
    Process(server, c.messages, c.fault, c.faultyTries, [&] {
      holder.disconnect();
      Exec("DELETE FROM fault");
      // What a cut statement still does ends before the check.
      if (c.fault == Fault::kSlow) QTest::qWait(2100);
    });

    // Row counts equal to one, despite repeated or cut tries, show the work was done once.
    for (const auto& [sql, rows] : c.counts) EXPECT_EQ(Count(sql), rows) << sql;
    for (const auto& [code, count] : c.queued) EXPECT_EQ(QueuedOf(code), count) << code;
    EXPECT_FALSE(LoggedWith("not handled"));
    EXPECT_FALSE(LoggedWith("SMS 대상자 정보가 없음"));
    EXPECT_FALSE(LoggedWith("SMS Insert Fail"));
    // Only the open-answer case arms startcms. There the bank added above must end open.
    if (c.table == "startcms") EXPECT_EQ(banks_.at(0).OpenStat, 'Y');
  }
}

// A notice whose INSERT the database refuses for its own reason (1406) is replied to all the same;
// then its "commit" finds the database gone. The notice ends not handled, replied to once.
TEST_F(RetriedMessagesTest, ARefusedNoticeIsRepliedToOnceWhenTheDatabaseGoesAfterIt) {
  // Each case pairs a notice code with the table its INSERT goes to and the reply code expected
  // once.
  struct Case {
    const char* code;
    const char* table;
    const char* reply;
  };
  const Case cases[] = {
      {"0200900", "V_DEPOSIT", "0210900"},
      {"0200400", "DRAFT", "0210400"},
      {"0400100", "TA_ICHE_ERR", "0410100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    queue_.Clear();
    log_.clear();
    const std::string trigger = std::string("refuse_") + c.table;
    // Unlike Arm's triggers, this one refuses every INSERT on the table, with no switch.
    Exec("CREATE TRIGGER " + trigger + " BEFORE INSERT ON " + c.table +
         " FOR EACH ROW SIGNAL SQLSTATE '22001' SET MYSQL_ERRNO = 1406, MESSAGE_TEXT = 'Data too "
         "long for column ''Name'' at row 1'");
    // The relay sits between the server and the database and cuts the session at the INSERT into
    // this table. Mydb1 is moved onto it by disconnect, new settings and connect, in that order.
    SessionCuttingRelay relay(testDb_.settings(), std::string("INSERT INTO ") + c.table, true);
    database_.Mydb1().disconnect();
    database_.Mydb1().setSettings(relay.settings());
    database_.Mydb1().connect();
    {
      // Handlers lives in an inner scope, so it is gone before Mydb1 is moved back to the direct
      // settings.
      Handlers server(database_, log_, settings_, config_, queue_, numbering_, services_, banks_);
      links::ReceivedMessages list{Notice(c.code, 1)};
      server.dispatcher.ProcessRecvList(list, {});
      // The first pass must have reached the INSERT through the relay.
      ASSERT_TRUE(relay.cut());
      relay.Freeze(false);
      for (int i = 0; i < 20 && !list.empty(); ++i) {
        QTest::qWait(300);
        server.dispatcher.ProcessRecvList(list, {});
      }
      EXPECT_TRUE(list.empty());
    }
    EXPECT_EQ(QueuedOf(c.reply), 1);
    // The reply is queued even though the notice ends not handled with the 1406 refusal.
    EXPECT_TRUE(LoggedWith(std::string(c.code) + " not handled, 1406 Data too long"));
    // The trigger is dropped and Mydb1 goes back to the test database, so the next case starts
    // directly connected.
    Exec("DROP TRIGGER " + trigger);
    database_.Mydb1().disconnect();
    database_.Mydb1().setSettings(testDb_.settings());
    database_.Mydb1().connect();
  }
}

}  // namespace
}  // namespace kovo::handlers
