// The network's answers to re-requests of missing notices, by the kind of re-request ('U' a
// client's order row, 'B' the previous day's walk, 'C' a gap found on receipt), and its
// transaction-summary answer, against a test database.

#include "server/handlers/rerequest_answer_handlers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/db/notice_fixture.h"

namespace kovo::handlers {
namespace {

using Method = Outcome (ReRequestAnswerHandlers::*)(const protocol::Message&);

// The network's answer to a re-request of kind `kind` for notice `number` of `noticeDate`.
protocol::Message AnswerOf(std::string_view code, char kind, int number,
                           std::string_view response = "0000", std::string_view seqNo = "000123",
                           std::string_view noticeDate = kYesterday) {
  // Offset 120 gets the notice date (8 bytes), 128 the 6-digit notice number, and 134 a 166-byte
  // body. The defaults match the order row the fixture inserts and the log lines expected below.
  protocol::Message message = Answer(code, seqNo, response);
  message.setRecvId(kOurId);
  message.setCommonArea("AREA");
  message.setMissingNoticeKind(kind);
  message.writeText(120, 8, noticeDate);
  message.writeNumber(128, 6, std::to_string(number));
  message.writeText(134, 166, "BODY OF THE NOTICE");
  return message;
}

// One entry per handler, so every test can run the same steps through all four answers.
struct Kind {
  const char* name;
  const char* handlerName;
  Method handler;
  const char* code;
  const char* orderTable;
  const char* noticeTable;
  const char* numberColumn;
  // The code and 4-byte response carried by the turned-round follow-up. Only the held-bill answer
  // uses "0000"; the other three leave the response blank.
  const char* followUpCode;
  const char* followUpResponse;
  const char* line;  // the log lines' text (UTF-8), before the numbers
};

// The order is fixed: other tests pick kinds by index, with 0 as the deposit answer and 3 as the
// transfer failure.
const std::vector<Kind>& Kinds() {
  static const std::vector<Kind> kinds = {
      {"deposit", "ProcRecv210640", &ReRequestAnswerHandlers::ProcRecv210640, "0210640",
       "DEPOSIT_ORDER", "DEPOSIT", "ORG_SEQNO", "0200640", "    ",
       "예금거래 결번요구 응답전문 수신 : 업무코드 : "},
      {"virtual deposit", "ProcRecv210970", &ReRequestAnswerHandlers::ProcRecv210970, "0210970",
       "V_DEPOSIT_ORDER", "V_DEPOSIT", "ORG_SEQNO", "0200970", "    ",
       "조흥가상계좌통지결번요구 응답전문 수신 : 업무코드 : "},
      {"held bill", "ProcRecv210650", &ReRequestAnswerHandlers::ProcRecv210650, "0210650",
       "DRAFT_ORDER", "DRAFT", "ORG_SEQNO", "0200650", "0000",
       "보관어음 결번요구 응답전문 수신 : 업무코드 : "},
      {"transfer failure", "ProcRecv410640", &ReRequestAnswerHandlers::ProcRecv410640, "0410640",
       "TA_ICHE_ORDER", "TA_ICHE_ERR", "BANK_SEQNO", "0400640", "    ",
       "타행불능 결번요구 응답전문 수신 : 업무코드 : "},
  };
  return kinds;
}

// The success line for message 000123 and notice 000041, which are AnswerOf's defaults.
std::string ReceivedLine(const Kind& kind) {
  return std::string(kind.line) + kind.code +
         " 수신전문번호 : 000123 통지전문번호 : 000041->정상수신";
}

class ReRequestAnswersTest : public NoticeFixture {
 protected:
  // A client's re-request row, sent and acknowledged today.
  void InsertOrderRow(const Kind& kind) {
    // SeqNo 123 and date kToday match the default answer's number, so 'U' answers find this row.
    // Flag "2" means sent and acknowledged.
    Exec(std::string("INSERT INTO ") + kind.orderTable + " (SendDate, SeqNo, sr_flag) VALUES ('" +
         std::string(kToday) + "', 123, '2')");
  }
  std::string OrderFlag(const Kind& kind) {
    // A missing row reads as "(no row)", which never equals a real flag, so a deleted row fails
    // the comparison.
    const auto rows = Rows(std::string("SELECT sr_flag FROM ") + kind.orderTable);
    return rows.empty() ? "(no row)" : rows[0];
  }
  std::vector<std::string> Numbers(const Kind& kind) {
    return Rows(std::string("SELECT ") + kind.numberColumn + " FROM " + kind.noticeTable);
  }
  // Each loop iteration reuses the fixture, so both tables, the queue and the log are emptied
  // before every case.
  void Clear(const Kind& kind) {
    Exec(std::string("DELETE FROM ") + kind.orderTable);
    Exec(std::string("DELETE FROM ") + kind.noticeTable);
    queue_.Clear();
    log_.clear();
  }

  // Seeds the day's message-number counter that follow-up re-requests draw their numbers from.
  ReRequestAnswersTest() { Exec("INSERT INTO descalloc VALUES (9, '20240305')"); }

  ReRequestAnswerHandlers answers_{services_};
};

TEST_F(ReRequestAnswersTest, WhatEachKindOfReRequestLeads) {
  struct Case {
    char kind;
    bool orderRowCompleted;
    bool followUp;
  };
  // 'U' completes the client's order row, 'B' asks for the next notice, and 'C' and the unknown
  // 'X' only store the notice.
  const Case cases[] = {
      {'U', true, false}, {'B', false, true}, {'C', false, false}, {'X', false, false}};
  int nextNumber = 10;  // the day's message numbers go on from 9
  for (const Kind& kind : Kinds()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(kind.name) + " '" + c.kind + "'");
      Clear(kind);
      InsertOrderRow(kind);
      const protocol::Message answer = AnswerOf(kind.code, c.kind, 41);

      EXPECT_TRUE((answers_.*kind.handler)(answer));

      EXPECT_EQ(OrderFlag(kind), c.orderRowCompleted ? "4" : "2");
      // The notice is stored for every kind of re-request, including 'X'.
      EXPECT_EQ(Numbers(kind), std::vector<std::string>{"000041"});
      if (c.followUp) {
        // The answer turned round: ids exchanged, a new number, the next notice number, the
        // answer's date, time and common area, and nothing after the number.
        const std::string& a = answer.bytes();
        // Ids at 16 and 26 swap places and byte 15 becomes "1". The number is "0000" plus the
        // counter, giving 6 digits while the counter stays below 100. Only 'B' draws a number, so
        // the four kinds use 10 to 13. The notice number moves from 41 to "000042", followed by
        // 166 blanks.
        const std::string expected =
            a.substr(0, 15) + "1" + a.substr(26, 10) + a.substr(16, 10) + a.substr(36, 22) +
            kind.followUpCode + "0000" + std::to_string(nextNumber++) + a.substr(71, 14) +
            kind.followUpResponse + a.substr(89, 39) + "000042" + std::string(166, ' ');
        EXPECT_EQ(Queued(), std::vector<std::string>{expected});
      } else {
        EXPECT_TRUE(queue_.empty());
      }
      EXPECT_EQ(LogLines(), std::vector<std::string>{ReceivedLine(kind)});
    }
  }
}

TEST_F(ReRequestAnswersTest, NoNoticeOfThatNumberWritesNothingAndEndsTheWalk) {
  const char* leads[] = {" ", "", "", ""};  // the deposit's line alone starts with a blank
  for (std::size_t i = 0; i < Kinds().size(); ++i) {
    const Kind& kind = Kinds()[i];
    SCOPED_TRACE(kind.name);
    Clear(kind);
    InsertOrderRow(kind);

    // Response "0100" stands for no notice of that number: the handler returns false and writes
    // nothing.
    EXPECT_FALSE((answers_.*kind.handler)(AnswerOf(kind.code, 'B', 41, "0100")));

    EXPECT_EQ(OrderFlag(kind), "2");
    EXPECT_TRUE(Numbers(kind).empty());
    EXPECT_TRUE(queue_.empty());
    EXPECT_EQ(LogLines(), std::vector<std::string>{std::string(leads[i]) + kind.line + kind.code +
                                                   " 수신전문번호 : 000123 통지전문번호 : 000041 "
                                                   "-> 전문번호 없음."});
  }
}

// Only the deposit answer still stores its notice and reports success when the order row's UPDATE
// is refused.
TEST_F(ReRequestAnswersTest, AFailedOrderRowUpdateEndsAllButTheDepositAnswer) {
  struct Case {
    const Kind& kind;
    bool result;
    std::string line;
    bool statementLogged;
  };
  const std::vector<Case> cases = {
      {Kinds()[0], true, " 예금거래 결번요구 Update-Error : 0210640000041", false},
      {Kinds()[1], false, "조흥가상계좌통지결번요구 Update-Error : 0210970000041", false},
      {Kinds()[2], false, "보관어음 응답전문 Uptdate Error   : 0210650000041", false},
      {Kinds()[3], false, "타행불능 결번요구 응답 Update-Error : 0410640000041", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind.name);
    Clear(c.kind);
    InsertOrderRow(c.kind);
    Refuse(c.kind.orderTable, "UPDATE");

    EXPECT_EQ((answers_.*c.kind.handler)(AnswerOf(c.kind.code, 'U', 41)).done(), c.result);

    EXPECT_EQ(Numbers(c.kind),
              c.result ? std::vector<std::string>{"000041"} : std::vector<std::string>{});
    const std::vector<std::string> lines = LogLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], c.line + " : " + std::string(kRefused));
    // A statement line is recognised by its "UPDATE " prefix, whatever the rest of the statement
    // holds.
    const bool statement = lines.size() > 1 && lines[1].starts_with("UPDATE ");
    EXPECT_EQ(statement, c.statementLogged);
    // Line counts: deposit 1+1 = 2 (failure and success line), virtual deposit and held bill 1,
    // transfer failure 1+1 = 2 (failure and statement).
    EXPECT_EQ(lines.size(), (c.result ? 2u : 1u) + (c.statementLogged ? 1u : 0u));
    // Lifts the refusal so the next case's order table accepts updates again.
    Allow();
  }
}

TEST_F(ReRequestAnswersTest, ANoticeStoredBeforeCounts) {
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    Clear(kind);
    // The 'C' answer stores notice 41 and queues nothing, so the second answer is the only one
    // that can queue.
    EXPECT_TRUE((answers_.*kind.handler)(AnswerOf(kind.code, 'C', 41)));
    // Delivered again, on the walk: no second row, no failure line, and the walk goes on.
    log_.clear();
    EXPECT_TRUE((answers_.*kind.handler)(AnswerOf(kind.code, 'B', 41)));
    EXPECT_EQ(Numbers(kind), std::vector<std::string>{"000041"});
    EXPECT_EQ(QueuedCodesAndNumbers(),
              std::vector<std::string>{std::string(kind.followUpCode) + ":000042"});
    EXPECT_EQ(LogLines(), std::vector<std::string>{ReceivedLine(kind)});
  }
}

// A notice the database refuses (other than by a lost connection) is logged and the answer goes
// on: the order row is completed, the walk goes on, and the answer counts as handled. Only the
// held-bill and failure answers log the statement.
TEST_F(ReRequestAnswersTest, AFailedNoticeInsertIsLoggedAndTheAnswerGoesOn) {
  struct Case {
    std::string failureLine;
    bool statementLogged;
  };
  // The deposit and virtual-deposit lines name the message number 000123; the held-bill and
  // failure lines name the notice number 000041.
  const Case cases[] = {{"예금요구통지 Insert-Error : 0210640000123", false},
                        {"조흥가상계좌통지 Insert-Error : 0210970000123", false},
                        {"보관어음응답전문 Insert Fail : 0210650000041", true},
                        {"타행불능요구통지 Insert-Error : 0410640000041", true}};
  for (std::size_t i = 0; i < Kinds().size(); ++i) {
    const Kind& kind = Kinds()[i];
    for (const char reRequestKind : {'C', 'B', 'U'}) {
      SCOPED_TRACE(std::string(kind.name) + " '" + reRequestKind + "'");
      Clear(kind);
      InsertOrderRow(kind);
      // Only the notice table refuses INSERT, so the order row update and the follow-up still run.
      Refuse(kind.noticeTable, "INSERT");

      EXPECT_TRUE((answers_.*kind.handler)(AnswerOf(kind.code, reRequestKind, 41)));

      const std::vector<std::string> lines = LogLines();
      // Three lines: the failure, then the statement or the notice text, then the usual success
      // line.
      ASSERT_EQ(lines.size(), 3u);
      EXPECT_EQ(lines.front(), cases[i].failureLine + " : " + std::string(kRefused));
      // The statement where it is logged, else the notice itself: neither is lost.
      EXPECT_TRUE(cases[i].statementLogged
                      ? lines[1].starts_with(std::string("INSERT INTO ") + kind.noticeTable + " (")
                      : lines[1].starts_with(std::string(kind.handlerName) +
                                             " notice not stored, message : "))
          << lines[1];
      EXPECT_EQ(lines.back(), ReceivedLine(kind));
      EXPECT_EQ(OrderFlag(kind), reRequestKind == 'U' ? "4" : "2");
      EXPECT_EQ(QueuedCodesAndNumbers(),
                reRequestKind == 'B'
                    ? std::vector<std::string>{std::string(kind.followUpCode) + ":000042"}
                    : std::vector<std::string>{});
      Allow();
    }
  }
}

// Where the answers' rows differ from their notices' rows.
TEST_F(ReRequestAnswersTest, TheColumnsOfTheAnswersRows) {
  // The name is framed by 0x0E and 0x0F bytes. The expected rows show those bytes removed, with
  // trailing blanks kept for some columns and dropped for others.
  const std::string name = "\x0E" + "홍길동"_cp949 + "\x0F";
  struct Case {
    const Kind& kind;
    std::vector<std::pair<int, std::string>> body;
    std::string select;
    std::string row;
  };
  // Offsets say where each name is written into the answer's body. The virtual deposit also writes
  // " 01 " over the 4-byte response at 85, which is stored trimmed as ERRCODE "01".
  const std::vector<Case> cases = {
      {Kinds()[0],
       {{186, name}},
       "NAME, SENDFLAG, COMMON_DUMMY, UP_GUBUNCODE",
       "홍길동"_cp949 + "        |2|U|"},
      {Kinds()[1],
       {{182, name}, {85, " 01 "}},
       "NAME, ERRCODE, COMMON_DUMMY, UP_GUBUNCODE",
       "홍길동"_cp949 + "        |01|AREA|"},
      {Kinds()[2],
       {{191, name}, {207, name}, {247, "\x0E" + "본점"_cp949 + "\x0F"}},
       "PUB_NAME, DEP_NAME, PAY_DEPARTNAME, ERRCODE",
       "홍길동"_cp949 + "|" + "홍길동"_cp949 + "|        " + "본점"_cp949 + "|"},
      {Kinds()[3], {{218, name}}, "NAME, COMMON_DUMMY", "홍길동"_cp949 + "|"},
  };
  // The order rows' own rules.
  const std::vector<std::string> orderRows = {
      "홍길동"_cp949 + "        |4|20240305|143015", "홍길동"_cp949 + "        |4|20240305|143015",
      "홍길동"_cp949 + "       |" + "홍길동"_cp949 + "       |" + "본점"_cp949 + "       |4",
      "000041|홍길동"_cp949 + "|4"};
  // The order rows are completed with flag "4". Deposits also get the receive date and time, and
  // the failure row gets the notice number as BANK_SEQNO.
  const std::string orderSelects[] = {
      "Name, sr_flag, ReceiveDate, ReceiveTime", "Name, sr_flag, ReceiveDate, ReceiveTime",
      "PUB_NAME, DEP_NAME, PAY_DEPARTNAME, sr_flag", "BANK_SEQNO, Name, sr_flag"};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.kind.name);
    Clear(c.kind);
    InsertOrderRow(c.kind);
    protocol::Message answer = AnswerOf(c.kind.code, 'U', 41);
    for (const auto& [offset, text] : c.body) {
      answer.writeText(offset, static_cast<int>(text.size()), text);
    }

    EXPECT_TRUE((answers_.*c.kind.handler)(answer));

    EXPECT_EQ(Rows("SELECT " + c.select + " FROM " + c.kind.noticeTable),
              std::vector<std::string>{c.row});
    EXPECT_EQ(Rows("SELECT " + orderSelects[i] + " FROM " + c.kind.orderTable),
              std::vector<std::string>{orderRows[i]});
  }
}

TEST_F(ReRequestAnswersTest, TheWalkEndsAtTheLastNumberAndAtItsBound) {
  const Kind& deposit = Kinds()[0];
  // 999999 is the largest 6-digit notice number, so the walk ends with nothing queued.
  EXPECT_TRUE(answers_.ProcRecv210640(AnswerOf(deposit.code, 'B', 999999)));
  EXPECT_TRUE(queue_.empty());
  EXPECT_EQ(LogLines()[0],
            "Walk of 20/FIRM0001/0200640/20240304 ends: notice numbers end at 999999");

  // The second argument bounds a walk at two re-requests. Numbers 1 and 2 queue 000002 and 000003;
  // number 3 is stopped instead.
  ReRequestAnswerHandlers bounded(services_, 2);
  for (int number : {1, 2, 3}) {
    EXPECT_TRUE(bounded.ProcRecv210640(AnswerOf(deposit.code, 'B', number)));
  }
  EXPECT_EQ(QueuedCodesAndNumbers(),
            (std::vector<std::string>{"0200640:000002", "0200640:000003"}));
  // Another bank's walk, or another day's, is a walk of its own.
  protocol::Message other = AnswerOf(deposit.code, 'B', 4);
  // Changing the bank id starts a new walk, so this answer queues its own follow-up and the queue
  // grows to three.
  other.setBankId("21");
  EXPECT_TRUE(bounded.ProcRecv210640(other));
  EXPECT_EQ(queue_.size(), 3u);
  bool stopped = false;
  for (const std::string& line : LogLines()) {
    stopped = stopped || line ==
                             "Walk of 20/FIRM0001/0200640/20240304 stopped after 2 "
                             "re-requests, at notice number 4";
  }
  EXPECT_TRUE(stopped);
}

TEST_F(ReRequestAnswersTest, NumbersThatAreNotDigitsAreRefusedWhole) {
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    Clear(kind);
    InsertOrderRow(kind);
    // A message number that is not all digits is refused before anything is read or written.
    protocol::Message answer = AnswerOf(kind.code, 'U', 41, "0000", "0 OR 1");
    EXPECT_FALSE((answers_.*kind.handler)(answer));
    // Restoring the message number makes the second call test the notice number alone.
    answer.setSeqNo("000123");
    answer.writeText(128, 6, "4X");
    EXPECT_FALSE((answers_.*kind.handler)(answer));

    EXPECT_EQ(OrderFlag(kind), "2");
    EXPECT_TRUE(Numbers(kind).empty());
    EXPECT_TRUE(queue_.empty());
    ASSERT_EQ(LogLines().size(), 2u);
    std::string logged = answer.bytes();
    // Only the virtual-deposit log masks these 13 bytes.
    if (kind.code == std::string("0210970")) logged.replace(237, 13, 13, '*');  // resident number
    EXPECT_EQ(LogLines()[1],
              std::string(kind.handlerName) +
                  " refused, message number or notice number is not digits : " + logged);
  }
}

TEST_F(ReRequestAnswersTest, TheSummaryAnswerCompletesTodaysTrsumRow) {
  // Two rows share SeqNo 123. The answer must complete only today's; yesterday's keeps flag "2"
  // and empty fields.
  Exec(
      "INSERT INTO trsum (SendDate, SeqNo, sr_flag) VALUES ('20240305', 123, '2'), "
      "('20240304', 123, '2')");
  protocol::Message answer = Answer("0710100", "000123", "0100");
  answer.writeText(120, 15, "110123456789");
  answer.writeText(135, 6, "000012");
  answer.writeText(141, 13, "0000000120000");
  // The 9-byte field is stored with its leading blanks dropped, as Fee "0000500".
  answer.writeText(230, 9, "  0000500");
  answer.writeText(277, 2, "01");
  answer.writeText(286, 14, "END");

  EXPECT_TRUE(answers_.ProcRecv710100(answer));

  EXPECT_EQ(Rows("SELECT SendDate, ErrCode, TotalCnt, TotalGum, Fee, TrGubun, Dummy, sr_flag, "
                 "ReceiveDate FROM trsum ORDER BY SendDate"),
            (std::vector<std::string>{"20240304|||||||2|",
                                      "20240305|0100|000012|0000000120000|0000500|01|END|4|"}));
  EXPECT_EQ(LogLines(), std::vector<std::string>{"거래집계 요구 응답전문 수신 : 0710100000123"});

  log_.clear();
  // A number with a blank in it is refused.
  EXPECT_FALSE(answers_.ProcRecv710100(Answer("0710100", "12 3", "0000")));
  // Renaming the table makes the update fail for a missing table; the name is restored afterwards
  // so later tests find trsum.
  Exec("ALTER TABLE trsum RENAME TO gone");
  EXPECT_FALSE(answers_.ProcRecv710100(answer));
  EXPECT_EQ(LogLines().back(), " Error   : 0710100000123 : " + MissingTable("trsum"));
  Exec("ALTER TABLE gone RENAME TO trsum");
}

}  // namespace
}  // namespace kovo::handlers
