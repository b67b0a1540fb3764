// The notices the network sends unasked: the reply, the stored row, the re-requests of missing
// numbers and the bank's counters, against a test database.

#include "server/handlers/notice_handlers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/db/notice_fixture.h"

namespace kovo::handlers {
namespace {

using Method = Outcome (NoticeHandlers::*)(const protocol::Message&);

// The received bytes with the ids exchanged, flag '2', `code` and `response`.
std::string Reply(const protocol::Message& received, const std::string& code,
                  const std::string& response = "0000") {
  // Keeps the first 15 bytes, puts '2' at offset 15, and swaps the ids at 16 and 26. It then keeps
  // bytes 36 to 57, puts the 7-byte code at 58, keeps 65 to 84, puts the 4-byte response at 85 and
  // keeps the rest.
  const std::string& m = received.bytes();
  return m.substr(0, 15) + "2" + m.substr(26, 10) + m.substr(16, 10) + m.substr(36, 22) + code +
         m.substr(65, 20) + response + m.substr(89);
}

// A re-request of one missing notice of today (kind 'C') to bank 20, firm FIRM0001.
std::string ReRequest(const std::string& service, const std::string& code, const std::string& seqNo,
                      const std::string& number) {
  // The offsets add up as follows. The service sits at 12, the ids at 16 and 26, the firm at 48
  // and the bank at 56. The code is at 58 and the message number at 65, followed by the fixture
  // clock's date and time. 'C' is at 119, the date at 120, and the 6-digit notice number at 128.
  // The message is 300 bytes in all.
  return std::string(12, ' ') + service + "1" + "KOVO000001" + "RCV20     " + std::string(12, ' ') +
         "FIRM0001" + "20" + code + seqNo + "20240305" + "143015" + std::string(4, ' ') +
         std::string(30, ' ') + "C" + "20240305" + number + std::string(166, ' ');
}

// One notice kind. The counter is a pointer to a TConfig member, so one case list can set and read
// each kind's counter.
struct Kind {
  const char* name;
  Method handler;
  const char* code;
  const char* replyCode;
  const char* reRequestCode;
  int banks::TConfig::*counter;
  const char* table;
};

// A function-local static, built once. References into it, as the failure cases hold, stay valid
// for the whole run.
const std::vector<Kind>& Kinds() {
  static const std::vector<Kind> kinds = {
      {"deposit", &NoticeHandlers::ProcRecv200300, "0200300", "0210300", "0200640",
       &banks::TConfig::DepositMaxNo, "DEPOSIT"},
      {"virtual deposit", &NoticeHandlers::ProcRecv200900, "0200900", "0210900", "0200970",
       &banks::TConfig::VDepositMaxNo, "V_DEPOSIT"},
      {"held bill", &NoticeHandlers::ProcRecv200400, "0200400", "0210400", "0200650",
       &banks::TConfig::DraftMaxNo, "DRAFT"},
      {"transfer failure", &NoticeHandlers::ProcRecv400100, "0400100", "0410100", "0400640",
       &banks::TConfig::TaErrMaxNo, "TA_ICHE_ERR"},
  };
  return kinds;
}

class NoticeHandlersTest : public NoticeFixture {
 protected:
  NoticeHandlers notices_{services_, banks_, settings_, autoSms_};
};

TEST_F(NoticeHandlersTest, AGapIsAskedForNumberByNumberWithFreshMessageNumbers) {
  banks::TConfig& bank = AddBank("20", "QX2");
  // The counter starts at 0 and the notice number is 5. Numbers 1 to 4 are re-requested, each with
  // a message number of its own from the day's counter, so here they are also 1 to 4.
  const protocol::Message notice = Notice("0200300", 5);

  EXPECT_TRUE(notices_.ProcRecv200300(notice));

  EXPECT_EQ(Queued(), (std::vector<std::string>{
                          Reply(notice, "0210300"),
                          ReRequest("QX2", "0200640", "000001", "000001"),
                          ReRequest("QX2", "0200640", "000002", "000002"),
                          ReRequest("QX2", "0200640", "000003", "000003"),
                          ReRequest("QX2", "0200640", "000004", "000004"),
                      }));
  EXPECT_EQ(bank.DepositMaxNo, 5);
  EXPECT_EQ(armed_, 2);  // after the reply and after the re-requests
  EXPECT_EQ(Rows("SELECT ORG_SEQNO FROM deposit"), std::vector<std::string>{"000005"});
}

// What each notice asks for again and where its counter ends, by kind and case.
TEST_F(NoticeHandlersTest, CountersAndReRequestsOfEveryKind) {
  struct Case {
    const char* name;
    int before;
    int number;
    const char* date;
    const char* bank;     // the notice's and its record's
    const char* service;  // of both
    bool withRecord;
    std::vector<int> asked;
    int after;
  };
  // Counter 0 with notice 3 asks for 1 and 2 and ends at 3. A notice at or below the counter asks
  // nothing and leaves the counter unchanged. One dated the previous day changes nothing. Bank 21
  // with counter 1 and notice 3 asks only for 2.
  const std::vector<Case> cases = {
      {"first of the day numbered 3", 0, 3, kToday.data(), "20", "QX2", true, {1, 2}, 3},
      {"the next number", 4, 5, kToday.data(), "20", "QX2", true, {}, 5},
      {"below the counter", 7, 5, kToday.data(), "20", "QX2", true, {}, 7},
      {"at the counter", 7, 7, kToday.data(), "20", "QX2", true, {}, 7},
      {"dated yesterday", 0, 5, kYesterday.data(), "20", "QX2", true, {}, 0},
      {"a bank without a record", 0, 5, kToday.data(), "33", "QX2", false, {}, 0},
      // 21 is no cancellation-answer bank, so its deposits are tracked too.
      {"a virtual-account bank", 1, 3, kToday.data(), "21", "VAS", true, {2}, 3},
  };
  for (const Kind& kind : Kinds()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(kind.name) + ": " + c.name);
      banks_.Clear();
      queue_.Clear();
      Exec(std::string("DELETE FROM ") + kind.table);
      // Without a record, the record goes under bank 99. The notice's bank then has none, yet the
      // counter checked is still 99's, which must stay unchanged.
      banks::TConfig& bank = AddBank(c.withRecord ? c.bank : "99", c.service);
      bank.*kind.counter = c.before;
      protocol::Message notice = Notice(kind.code, c.number, c.bank, c.service, "000123", c.date);
      // The failure notice's own number is BANK_SEQNO; the failed transfer's plays no part.
      notice.writeText(134, 6, "000999");

      EXPECT_TRUE((notices_.*kind.handler)(notice));

      // The reply comes first in the queue and carries the notice's own number at offset 128.
      std::vector<std::string> expected = {std::string(kind.replyCode) + ":" + notice.read(128, 6)};
      for (int number : c.asked) {
        expected.push_back(std::string(kind.reRequestCode) + ":" +
                           protocol::PadZero(std::to_string(number), 6, false));
      }
      EXPECT_EQ(QueuedCodesAndNumbers(), expected);
      // Everything after the reply is a re-request. Its service is at offset 12, its bank at 56,
      // and 'C' is at 119.
      for (std::size_t i = 1; i < queue_.size(); ++i) {
        // Held-bill and failure re-requests always go as "QX2".
        const bool bankService =
            kind.code == std::string("0200300") || kind.code == std::string("0200900");
        EXPECT_EQ(queue_.at(i).bytes().substr(12, 3), bankService ? c.service : "QX2");
        EXPECT_EQ(queue_.at(i).bytes().substr(56, 2), c.bank);
        EXPECT_EQ(queue_.at(i).bytes()[119], 'C');
      }
      EXPECT_EQ(bank.*kind.counter, c.after);
    }
  }
}

TEST_F(NoticeHandlersTest, CancellationAnswersOfVirtualAccountBanks) {
  struct Case {
    const char* service;
    const char* bank;
    const char* gubun;
    bool optionOn;
    const char* reply;  // the reply's response code, nullptr for no reply
    bool tracked;       // missing numbers asked for, counter moved
    std::vector<std::string> lines;
  };
  const std::string stored = "예금거래 명세통지 전문 수신 : 0200300 000003";
  // Bank 26 with GUBUN 13 and the option off gets no reply and no tracking. With the option on, it
  // gets a reply whose response is "AB" padded to four bytes. Bank 04 with GUBUN 14 gets no reply
  // either. The other cases get a normal reply and ask for numbers 1 and 2.
  const std::vector<Case> cases = {
      {"VAS", "26", "13", false, nullptr, false, {stored}},
      {"VAS",
       "26",
       "13",
       true,
       "AB  ",
       false,
       {"1. Data.Header.ErrCode = 0000", "1. gbVACCT_RESP_CODE = AB", stored}},
      {"VAS", "04", "14", false, nullptr, false, {stored}},
      {"VAS",
       "26",
       "11",
       true,
       "0000",
       false,
       {"1. Data.Header.ErrCode = 0000", "2. gbVACCT_RESP_CODE = AB", stored}},
      {"VAS",
       "21",
       "13",
       false,
       "0000",
       true,
       {"1. Data.Header.ErrCode = 0000", "2. gbVACCT_RESP_CODE = AB", stored}},
      {"QX2",
       "26",
       "13",
       false,
       "0000",
       true,
       {"1. Data.Header.ErrCode = 0000", "2. gbVACCT_RESP_CODE = AB", stored}},
      {"VAS",
       "2A",
       "13",
       false,
       "0000",
       true,
       {"1. Data.Header.ErrCode = 0000", "2. gbVACCT_RESP_CODE = AB", stored}},
  };
  // The response code put in cancellation replies and printed in the log lines.
  settings_.gbVACCT_RESP_CODE = "AB";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.service) + " " + c.bank + " " + c.gubun +
                 (c.optionOn ? " on" : " off"));
    Exec("DELETE FROM deposit");
    banks_.Clear();
    queue_.Clear();
    log_.clear();
    banks::TConfig& bank = AddBank(c.bank, c.service);
    settings_.gbVACCT_RESP_CANCEL = c.optionOn;
    protocol::Message notice = Notice("0200300", 3, c.bank, c.service);
    // GUBUN is 2 bytes at offset 149. It is stored in every case, whatever the reply.
    notice.writeText(149, 2, c.gubun);

    EXPECT_TRUE(notices_.ProcRecv200300(notice));

    const std::vector<std::string> queued = Queued();
    // A reply counts one message, and tracking adds the two re-requests for numbers 1 and 2, since
    // the counter starts at 0 and the notice is 3.
    ASSERT_EQ(queued.size(), (c.reply ? 1u : 0u) + (c.tracked ? 2u : 0u));
    if (c.reply) {
      EXPECT_EQ(queued[0], Reply(notice, "0210300", c.reply));
    }
    EXPECT_EQ(bank.DepositMaxNo, c.tracked ? 3 : 0);
    EXPECT_EQ(LogLines(), c.lines);
    EXPECT_EQ(Rows("SELECT GUBUN FROM deposit"), std::vector<std::string>{c.gubun});
  }
}

// Every column of each notice's row, with the name rules of its table.
TEST_F(NoticeHandlersTest, EachNoticeIsStoredWithItsColumns) {
  const std::string name = "\x0E" + "홍길동"_cp949 + "\x0F";  // shift codes around the name
  struct Case {
    Method handler;
    const char* code;
    std::vector<std::pair<int, std::string>> body;  // offset, text
    std::string select;
    std::string row;
  };
  // SEQNO is stored without its zeros ("123") while ORG_SEQNO keeps them. ERRCODE is empty for
  // deposits but 0000 for the other two kinds shown with it. COMMON_DUMMY keeps its quotes only in
  // the first two tables. The names lose the shift bytes: they keep trailing blanks in three
  // tables, and are trimmed on both sides in ta_iche_err.
  const std::vector<Case> cases = {
      {&NoticeHandlers::ProcRecv200300,
       "0200300",
       {{134, "110123456789"}, {149, "11"}, {153, "0000000010000"}, {186, name}, {281, "DUMMY"}},
       "SERVICE, SEQNO, SENDID, RECVID, FIRMID, BANKID, SENDFLAG, ERRCODE, DEPOSIT_SENDDATE, "
       "ORG_SEQNO, MOBANKNO, GUBUN, PRICE, NAME, DUMMY, RECEIVEDATE, RECEIVETIME, COMMON_DUMMY, "
       "UP_GUBUNCODE",
       "QX2|123|NORVA|KOVO000001|FIRM0001|20|1||20240305|000007|110123456789|11|0000000010000|" +
           "홍길동"_cp949 + "        |DUMMY|20240305|143015|COMMON 'AREA'|"},
      {&NoticeHandlers::ProcRecv200900,
       "0200900",
       {{134, "12345678901"}, {182, name}, {237, "8001011234567"}, {270, "VDUMMY"}},
       "SEQNO, ERRCODE, ORG_SEQNO, MOBANKNO, NAME, JUMINNO, DUMMY, COMMON_DUMMY, UP_GUBUNCODE",
       "123|0000|000007|12345678901|" + "홍길동"_cp949 +
           "        |8001011234567|VDUMMY|COMMON 'AREA'|0200900"},
      {&NoticeHandlers::ProcRecv200400,
       "0200400",
       {{191, name},
        {207, " " + name},
        {239, "\x0E" + "우리"_cp949 + "\x0F"},
        {247, "\x0E" + "본점"_cp949 + "\x0F"},
        {293, "DUMMY"}},
       "ERRCODE, ORG_SEQNO, PUB_NAME, DEP_NAME, PAY_BANKNAME, PAY_DEPARTNAME, DUMMY, COMMON_DUMMY",
       "0000|000007|" + "홍길동"_cp949 + "        |" + "홍길동"_cp949 + "        |" + "우리"_cp949 +
           "|        " + "본점"_cp949 + "|DUMMY|"},
      {&NoticeHandlers::ProcRecv400100,
       "0400100",
       {{134, "000321"}, {157, "220987654321"}, {218, " " + name + " "}, {250, "FDUMMY"}},
       "ERRCODE, BANK_SEQNO, ORG_SEQNO, BANKNO, NAME, DUMMY, RECEIVEDATE, COMMON_DUMMY",
       "|000007|000321|220987654321|" + "홍길동"_cp949 + "|FDUMMY|20240305|"},
  };
  AddBank("20", "QX2");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    protocol::Message notice = Notice(c.code, 7);
    notice.setCommonArea("COMMON 'AREA'");
    for (const auto& [offset, text] : c.body) {
      // Each text is written over exactly its own length at its offset.
      notice.writeText(offset, static_cast<int>(text.size()), text);
    }

    EXPECT_TRUE((notices_.*c.handler)(notice));

    // The table each code writes to, matching the table names of Kinds().
    const std::string table = c.code == std::string("0200300")   ? "deposit"
                              : c.code == std::string("0200900") ? "v_deposit"
                              : c.code == std::string("0200400") ? "draft"
                                                                 : "ta_iche_err";
    EXPECT_EQ(Rows("SELECT " + c.select + " FROM " + table), std::vector<std::string>{c.row});
  }
}

TEST_F(NoticeHandlersTest, ANoticeDeliveredAgainIsStoredOnceAndRepliedToAgain) {
  settings_.gbSmsID = "SMS01";
  // Switched on so that the transfer failure's SMS can be counted, once for the two deliveries.
  settings_.gbSMS_AUTO_TA_ERR = true;
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    banks_.Clear();
    queue_.Clear();
    log_.clear();
    autoSms_.requests.clear();
    banks::TConfig& bank = AddBank("20", "QX2");
    // With the counter at 4, the first delivery of 5 leaves no gap. Index 1 of the queue is then
    // the second reply, and the re-requests of 1 to 4 come after it.
    bank.*kind.counter = 4;
    const protocol::Message notice = Notice(kind.code, 5);

    EXPECT_TRUE((notices_.*kind.handler)(notice));
    bank.*kind.counter = 0;  // as if the first copy came before a restart that lost count
    EXPECT_TRUE((notices_.*kind.handler)(notice));

    // The second delivery finds the row stored. It logs one "already stored" line and no "Fail"
    // line.
    EXPECT_EQ(Rows(std::string("SELECT COUNT(*) FROM ") + kind.table),
              std::vector<std::string>{"1"});
    EXPECT_EQ(queue_.at(0).bytes(), Reply(notice, kind.replyCode));
    EXPECT_EQ(queue_.at(1).bytes(), Reply(notice, kind.replyCode));
    const std::string again =
        std::string(kind.table) + " notice already stored : " + kind.code + " 000005";
    int againLines = 0;
    for (const std::string& line : LogLines()) {
      againLines += line == again;
      EXPECT_EQ(line.find("Fail"), std::string::npos) << line;
    }
    EXPECT_EQ(againLines, 1);
    // A copy that comes again is still a notice received: the gap before it is asked for.
    EXPECT_EQ(bank.*kind.counter, 5);
    EXPECT_EQ(autoSms_.requests.size(), kind.code == std::string("0400100") ? 1u : 0u);
  }
}

TEST_F(NoticeHandlersTest, AFailedInsertIsLoggedWithItsStatementAfterTheReplyWent) {
  struct Case {
    const Kind& kind;
    std::string line;
    bool commits;
  };
  // Each kind logs its own failure line, and the separators and spacing differ as they stand. Only
  // the deposit runs the INSERT without a following commit statement.
  const std::vector<Case> cases = {
      {Kinds()[0], "예금통지 Insert Fail : 0200300 000005", false},
      {Kinds()[1], "조흥가상계좌통지 Insert Fail : 0200900 000005", true},
      {Kinds()[2], " 보관어음통지 Insert Fail : 0200400:000005", true},
      {Kinds()[3], "타행불능통지 Insert Fail : 0400100000005", true},
  };
  settings_.gbSmsID = "SMS01";
  settings_.gbSMS_AUTO_TA_ERR = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind.name);
    banks_.Clear();
    queue_.Clear();
    log_.clear();
    banks::TConfig& bank = AddBank("20", "QX2");
    // Makes this table refuse INSERTs until Allow. kRefused is the error text the log line ends
    // with.
    Refuse(c.kind.table, "INSERT");
    protocol::Message notice = Notice(c.kind.code, 5);
    // Written in every kind. The logged statement must not contain it.
    notice.writeText(237, 13, "8001011234567");  // a resident number in a virtual deposit
    const std::uint64_t statements = StatementsRun();

    EXPECT_FALSE((notices_.*c.kind.handler)(notice));

    // The reply is queued before the insert fails. The counter stays 0 and no re-request or SMS
    // follows.
    EXPECT_EQ(Queued(), std::vector<std::string>{Reply(notice, c.kind.replyCode)});
    EXPECT_EQ(bank.*c.kind.counter, 0);
    // The deposit's reply logs its two lines first.
    std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), c.kind.code == std::string("0200300") ? 4u : 2u);
    // Keeps only the failure line and the logged statement.
    lines.erase(lines.begin(), lines.end() - 2);
    EXPECT_EQ(lines[0], c.line + " : " + std::string(kRefused));
    EXPECT_TRUE(lines[1].starts_with(std::string("INSERT INTO ") + c.kind.table + " ("))
        << lines[1];
    EXPECT_EQ(lines[1].find("8001011234567"), std::string::npos) << lines[1];
    EXPECT_EQ(StatementsRun() - statements, c.commits ? 2u : 1u);  // the INSERT, the "commit"
    EXPECT_TRUE(autoSms_.requests.empty());
    // Undoes Refuse so that the next case's table accepts inserts.
    Allow();
  }
}

TEST_F(NoticeHandlersTest, NumbersThatAreNotDigitsAreRefusedWhole) {
  AddBank("20", "QX2");
  for (const Kind& kind : Kinds()) {
    for (const auto& [seqNo, number] : std::vector<std::pair<std::string, std::string>>{
             {"0 OR 1", "000005"}, {"000123", "00005 "}, {"000123", "-00005"}}) {
      SCOPED_TRACE(std::string(kind.name) + " [" + seqNo + "][" + number + "]");
      log_.clear();
      queue_.Clear();
      // Number 0 is overwritten at offset 128 with the text under test.
      protocol::Message notice = Notice(kind.code, 0, "20", "QX2", seqNo);
      notice.writeText(128, 6, number);
      notice.writeText(237, 13, "8001011234567");

      EXPECT_FALSE((notices_.*kind.handler)(notice));

      EXPECT_TRUE(queue_.empty());
      EXPECT_EQ(Rows(std::string("SELECT COUNT(*) FROM ") + kind.table),
                std::vector<std::string>{"0"});
      ASSERT_EQ(log_.lines().size(), 1u);
      std::string logged = notice.bytes();
      // For the virtual deposit, the logged message has bytes 237 to 249 replaced by '*'.
      if (kind.code == std::string("0200900")) logged.replace(237, 13, 13, '*');
      EXPECT_TRUE(log_.lines()[0].ends_with(" : " + logged)) << log_.lines()[0];
    }
  }
}

// A notice with a high number, repeated, must not use up the day's message numbers: one bank,
// firm and kind gets so many re-requests a day in all, and the counter follows the notices.
TEST_F(NoticeHandlersTest, ReRequestsOfABankFirmAndKindAreBoundedADayInAll) {
  banks::TConfig& bank = AddBank("20", "QX2");
  banks::TConfig& other = AddBank("21", "QX2");
  // Ten re-requests per bank, firm and kind each day.
  notices_.SetReRequestsPerDay(10);
  const auto reRequested = [&] {
    int count = 0;
    // Re-requests are counted by the 'C' at offset 119.
    for (const std::string& message : Queued()) count += message.substr(119, 1) == "C";
    return count;
  };
  const auto boundLines = [&] {
    int count = 0;
    for (const std::string& line : LogLines())
      count += line.find("RE_REQUEST_DAY_MAX") != std::string::npos;
    return count;
  };

  struct Step {
    const char* name;
    Method handler;
    const char* code;
    const char* bank;
    int number;
    int reRequests;     // queued by this notice
    const char* first;  // notice number of its first re-request
  };
  // Notice 5 asks for 1 to 4, leaving 6. Notice 999990 asks for 6 to 11 and logs that 12 to 999989
  // were not asked for. Later gaps of that kind ask nothing, while the counter follows to 999999.
  // The virtual deposit has its own ten. Bank 21's notice 12 misses eleven numbers but asks only
  // ten.
  const Step steps[] = {
      {"a gap within the bound", &NoticeHandlers::ProcRecv200300, "0200300", "20", 5, 4, "000001"},
      {"a high number takes the rest", &NoticeHandlers::ProcRecv200300, "0200300", "20", 999990, 6,
       "000006"},
      {"its repeats ask nothing", &NoticeHandlers::ProcRecv200300, "0200300", "20", 999990, 0, ""},
      {"a later gap of the kind neither", &NoticeHandlers::ProcRecv200300, "0200300", "20", 999999,
       0, ""},
      {"another kind has its own", &NoticeHandlers::ProcRecv200900, "0200900", "20", 3, 2,
       "000001"},
      {"another bank has its own", &NoticeHandlers::ProcRecv200300, "0200300", "21", 12, 10,
       "000001"},
  };
  // Each re-request takes one message number from descalloc and the reply takes none, so the sum
  // of the counters grows by the re-requests alone.
  int numbersBefore = std::stoi(Rows("SELECT IFNULL(SUM(maxdescno), 0) FROM descalloc")[0]);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    queue_.Clear();
    EXPECT_TRUE((notices_.*step.handler)(Notice(step.code, step.number, step.bank)));
    ASSERT_EQ(reRequested(), step.reRequests);
    if (step.reRequests > 0) {
      EXPECT_EQ(queue_.at(1).bytes().substr(128, 6), step.first);
    }
    const int numbers = std::stoi(Rows("SELECT IFNULL(SUM(maxdescno), 0) FROM descalloc")[0]);
    EXPECT_EQ(numbers - numbersBefore, step.reRequests);
    numbersBefore = numbers;
  }
  EXPECT_EQ(bank.DepositMaxNo, 999999);
  EXPECT_EQ(other.DepositMaxNo, 12);
  // One bound line for bank 20's deposits and one for bank 21's, although bank 20 reached its
  // bound on several notices.
  EXPECT_EQ(boundLines(), 2);  // once for each bank, however often reached
  EXPECT_THAT(LogLines(),
              ::testing::Contains(
                  "ProcRecv200300 re-requests 0200640 of bank 20 firm FIRM0001 reached "
                  "RE_REQUEST_DAY_MAX 10 for today: numbers 12 to 999989 not asked for, nor "
                  "any missing later today"));

  // A new day brings a new bound.
  clock_.set(QDateTime(QDate(2024, 3, 6), QTime(0, 0, 5)));
  // The counter is reset for the new day. Notice 3 then asks for 1 and 2 under a fresh bound.
  bank.DepositMaxNo = 0;
  queue_.Clear();
  EXPECT_TRUE(notices_.ProcRecv200300(Notice("0200300", 3, "20", "QX2", "000124", "20240306")));
  EXPECT_EQ(reRequested(), 2);
}

TEST_F(NoticeHandlersTest, WithoutMessageNumbersNothingIsAskedForAndTheCounterWaits) {
  banks::TConfig& bank = AddBank("20", "QX2");
  bank.DepositMaxNo = 2;
  // Without descalloc no message number can be had. The reply still goes, no re-request is sent,
  // and the counter stays at 2 so the gap can be asked for later.
  Exec("ALTER TABLE descalloc RENAME TO gone");

  EXPECT_TRUE(notices_.ProcRecv200300(Notice("0200300", 5)));

  EXPECT_EQ(QueuedCodesAndNumbers(), std::vector<std::string>{"0210300:000005"});
  EXPECT_EQ(bank.DepositMaxNo, 2);
  EXPECT_TRUE(LogLines().back().starts_with(
      "ProcRecv200300 re-requests 0200640 of bank 20 stopped after notice number 2, "))
      << LogLines().back();
  // Restores the table's name for whatever runs on this database next.
  Exec("ALTER TABLE gone RENAME TO descalloc");
}

TEST_F(NoticeHandlersTest, TheTransferFailureNoticeMakesItsSmsWhenSwitchedOn) {
  AddBank("20", "QX2");
  protocol::Message notice = Notice("0400100", 1);
  // Twelve digits written into a 15-byte field. The SMS request receives it with the three
  // trailing blanks.
  notice.writeText(157, 15, "220987654321");
  settings_.gbSMS_TA_WORKER = "02-123-4567";
  settings_.gbSMS_AUTO_TA_ERR = true;

  // No SMS id: the service is off.
  EXPECT_TRUE(notices_.ProcRecv400100(notice));
  EXPECT_TRUE(autoSms_.requests.empty());

  settings_.gbSmsID = "SMS01";
  settings_.gbSMS_AUTO_TA_ERR = false;
  // Each call gets a new notice number, so none of them is taken for a copy already stored.
  notice.writeNumber(128, 6, "2");
  EXPECT_TRUE(notices_.ProcRecv400100(notice));
  EXPECT_TRUE(autoSms_.requests.empty());

  settings_.gbSMS_AUTO_TA_ERR = true;
  // The request is still made when the answer is that no payee was found. That answer logs a line
  // naming the account.
  autoSms_.answer = AutoSmsResult::kPayeeNotFound;
  notice.writeNumber(128, 6, "3");
  log_.clear();
  EXPECT_TRUE(notices_.ProcRecv400100(notice));
  ASSERT_EQ(autoSms_.requests.size(), 1u);
  EXPECT_EQ(autoSms_.requests[0].senderId, kOurId);
  EXPECT_EQ(autoSms_.requests[0].account, "220987654321   ");
  EXPECT_EQ(autoSms_.requests[0].replyNumber, "02-123-4567");
  EXPECT_EQ(text::toUtf8(autoSms_.requests[0].caseText), "계좌로의 타행이체가안됨");
  EXPECT_EQ(LogLines(), (std::vector<std::string>{
                            "타행불능통지수신 : 0400100000003",
                            "<타행이체> SMS 대상자 정보가 없음 - 계좌번호[220987654321   ]"}));
}

}  // namespace
}  // namespace kovo::handlers
