/*
 * Tests the three result-inquiry handlers, each of which completes two rows from one answer. The
 * first is the inquiry row in an ICHERESULT table, keyed by the answer's number. The second is the
 * inquired transfer row in GICHE, CMSJICHE102 or CMSJICHE103, keyed by body bytes 128-133. Whether
 * the transfer row is settled, and with which code, depends on the header bank, the header
 * response and the process code at 234. A bad message number or a failed inquiry update stops
 * before the transfer table, while a failed transfer update leaves the inquiry row already
 * written.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/protocol/field_routines.h"
#include "tests/db/answer_handler_fixture.h"

namespace kovo::handlers {
namespace {

constexpr int kInquiry = 55;    // the inquiry row, keyed by the answer's number
constexpr int kTransfer = 123;  // the inquired transfer, keyed by body bytes 128-133

// Member pointers to the three handlers, called as handlers_.*pointer; LiquorResultRules compares
// against kCollection to pick the table and message code.
const HandlerMethod kGeneral = &TransferAnswerHandlers::ProcRecv610100;
const HandlerMethod kCollection = &TransferAnswerHandlers::ProcRecv611100;
const HandlerMethod kPayment = &TransferAnswerHandlers::ProcRecv612100;

// A name cut in the middle of its last character, between shift codes.
std::string CutName() {
  // Six whole two-byte CP949 characters plus the first byte of a seventh makes thirteen bytes.
  // With the two shift codes it fits the 16-byte name field, and the expected Name holds only the
  // six whole characters.
  const std::string cut = "가나다라마바"_cp949 + "사"_cp949.substr(0, 1);
  return protocol::kShiftOut + cut + protocol::kShiftIn;
}

// The header carries the code, the number that keys the inquiry row, the response head and the
// bank. From byte 238 the general code 0610100 has a six-byte TaProcNo and a text field, while the
// liquor codes have a twelve-byte TaProcNo and further fields.
protocol::Message ResultAnswer(std::string_view code, std::string_view bank, std::string_view head,
                               std::string_view process, std::string_view inquired = "000123",
                               std::string_view seqNo = "000055") {
  protocol::Message message = Answer(code, seqNo, head, bank);
  message.writeText(120, 8, kToday);
  message.writeText(128, 6, inquired);
  // The general and 0612100 handlers store the account at 134 as MoBankNo, and 0611100 stores it
  // as BankNo; the account at 151 takes the other column.
  message.writeText(134, 15, "110123456789");
  // Stored as TRANS_BankID. The "20" at 166 becomes Gubun for the general code and Dummy1 for the
  // liquor codes.
  message.writeText(149, 2, "26");
  message.writeText(151, 15, "220987654321");
  message.writeText(166, 2, "20");
  message.writeText(168, 13, "0000000100000");
  message.writeText(181, 6, "101500");
  // Fee reads back as "00000500", with the leading blank trimmed.
  message.writeText(187, 9, " 00000500");
  message.writeText(196, 16, "CMS'\\01");
  message.writeText(212, 16, CutName());
  message.writeText(228, 6, "000001");
  message.writeText(234, 4, process);
  if (code == "0610100") {
    message.writeText(238, 6, "TA0001");
    // Reads back as Dummy "DUMMY TEXT", without the leading blank.
    message.writeText(244, 56, " DUMMY TEXT");
  } else {
    message.writeText(238, 12, "TA0000000001");
    message.writeText(250, 13, "8001011234567");
    // A single blank that is kept as JuFlag " ", unlike the trimmed fields around it.
    message.writeText(263, 1, " ");
    message.writeText(264, 13, "0000000050000");
    message.writeText(277, 13, "0000000040000");
    message.writeText(290, 10, "D2");
  }
  return message;
}

// One entry per handler: its two tables and the Row each must hold after the plain success answer,
// compared column by column through ColumnsOf.
struct ResultKind {
  const char* name;
  HandlerMethod handler;
  const char* code;
  const char* inquiryTable;
  const char* transferTable;
  Row inquiry;   // the inquiry row after ResultAnswer(code, "11", "0000", "0000")
  Row transfer;  // the transfer row after it
};

// Columns every completed row receives: sr_flag "4" and the fixture's receive date and time.
const Row kReceived{{"sr_flag", "4"}, {"ReceiveDate", "20240305"}, {"ReceiveTime", "143015"}};

// Takes the row by value and adds the other row's columns. The rows joined here never share a
// column, so the result is their union in any order.
Row With(Row row, const Row& more) {
  row.insert(more.begin(), more.end());
  return row;
}

std::vector<std::string> ColumnsOf(const Row& row) {
  std::vector<std::string> columns;
  for (const auto& [column, value] : row) columns.push_back(column);
  return columns;
}

// kinds is filled on the first call only. The local rows common, liquor and transfer are rebuilt
// on every call but read only that first time.
const std::vector<ResultKind>& Kinds() {
  // Each value traces to ResultAnswer. Price comes from 168, ProcTime from 181 and SubSeq from
  // 228. ProcResult is the process code at 234. Name is the cut name with its shift codes and
  // stray byte gone.
  const Row common{{"ErrCode", "0000"},    {"TRANS_BankID", "26"}, {"Price", "0000000100000"},
                   {"ProcTime", "101500"}, {"Fee", "00000500"},    {"CmsCode", "CMS'\\01"},
                   {"SubSeq", "000001"},   {"ProcResult", "0000"}, {"Name", "가나다라마바"_cp949}};
  const Row liquor{{"TaProcNo", "TA0000000001"},
                   {"JuminNo", "8001011234567"},
                   {"JuFlag", " "},
                   {"JuMoney", "0000000050000"},
                   {"nonJuMoney", "0000000040000"},
                   {"Dummy2", "D2"},
                   {"Dummy1", "20"}};
  // The transfer row takes only ErrCode, Fee and CmsCode from the answer, plus TaProcNo per kind
  // and the received columns.
  const Row transfer{{"ErrCode", "0000"}, {"Fee", "00000500"}, {"CmsCode", "CMS'\\01"}};
  static const std::vector<ResultKind> kinds = {
      {"0610100", kGeneral, "0610100", "ICHERESULT", "GICHE",
       With(With(common, kReceived), {{"MoBankNo", "110123456789"},
                                      {"BankNo", "220987654321"},
                                      {"Gubun", "20"},
                                      {"TaProcNo", "TA0001"},
                                      {"Dummy", "DUMMY TEXT"}}),
       With(With(transfer, kReceived), {{"TaProcNo", "TA0001"}})},
      {"0611100", kCollection, "0611100", "ICHERESULT_102", "CMSJICHE102",
       With(With(With(common, kReceived), liquor),
            {{"BankNo", "110123456789"}, {"MoBankNo", "220987654321"}}),
       With(With(transfer, kReceived), {{"TaProcNo", "TA0000000001"}})},
      {"0612100", kPayment, "0612100", "ICHERESULT_103", "CMSJICHE103",
       With(With(With(common, kReceived), liquor),
            {{"MoBankNo", "110123456789"}, {"BankNo", "220987654321"}}),
       With(With(transfer, kReceived), {{"TaProcNo", "TA0000000001"}})},
  };
  return kinds;
}

using TransferResultAnswersTest = AnswerHandlerTest;

// Both tables get a row for today and one for yesterday under the same keys. Only today's pair may
// change, and yesterday's transfer row keeps its "9999".
TEST_F(TransferResultAnswersTest, CompletesInquiryRowThenTransferRow) {
  for (const ResultKind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    InsertRow(kind.inquiryTable, kToday, kInquiry);
    InsertRow(kind.inquiryTable, kYesterday, kInquiry);
    // The payment table's condition passes over a NULL result, so give it a failure code.
    InsertRow(kind.transferTable, kToday, kTransfer, "9999");
    InsertRow(kind.transferTable, kYesterday, kTransfer, "9999");

    // Bank "11" with head and process both "0000" settles every kind, matching the
    // head-0000-with-a-process-code rule below.
    EXPECT_TRUE((handlers_.*kind.handler)(ResultAnswer(kind.code, "11", "0000", "0000")));

    EXPECT_EQ(ReadRow(kind.inquiryTable, kToday, kInquiry, ColumnsOf(kind.inquiry)), kind.inquiry);
    EXPECT_EQ(ReadRow(kind.transferTable, kToday, kTransfer, ColumnsOf(kind.transfer)),
              kind.transfer);
    EXPECT_EQ(ReadRow(kind.inquiryTable, kYesterday, kInquiry, {"sr_flag"}),
              (Row{{"sr_flag", "1"}}));
    EXPECT_EQ(ReadRow(kind.transferTable, kYesterday, kTransfer, {"sr_flag", "ErrCode"}),
              (Row{{"sr_flag", "1"}, {"ErrCode", "9999"}}));
  }
}

// Four lines in order: the inquiry statement, the inquiry success line, the decision line with the
// transfer statement, and the transfer success line.
TEST_F(TransferResultAnswersTest, LogsTheGeneralResultStatements) {
  InsertRow("GICHE", kToday, kTransfer);
  EXPECT_TRUE(handlers_.ProcRecv610100(ResultAnswer("0610100", "11", "0000", "0000")));

  const std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_TRUE(
      lines[0].starts_with("일반이체처리 결과조회 업데이트: [UPDATE ICHERESULT SET ErrCode = "
                           "'0000', MoBankNo = '110123456789', "))
      << lines[0];
  EXPECT_TRUE(
      lines[0].ends_with(", Dummy = 'DUMMY TEXT', SR_FLAG = '4', ReceiveDate = "
                         "'20240305', ReceiveTime = '143015' WHERE SeqNo = 000055 and "
                         "SendDate = '20240305']"))
      << lines[0];
  EXPECT_EQ(lines[1], " 일반 이체처리 결과 조회 수신 성공 : [0610100]-[000055]");
  // In the logged statement, the quote and backslash of CmsCode are each escaped with a backslash.
  // The WHERE clause only touches a row whose ErrCode is not '0000' or is NULL.
  EXPECT_EQ(lines[2],
            "GICHE TABLE UPDATE \"수행->TRUE\" SQL:[UPDATE GICHE SET ErrCode = '0000', Fee = "
            "'00000500', CmsCode = 'CMS\\'\\\\01', taprocno = 'TA0001', SR_FLAG = '4', ReceiveDate "
            "= '20240305', ReceiveTime = '143015' WHERE (ErrCode <> '0000' or ErrCode is Null) and "
            "SeqNo = 000123 and SendDate = '20240305']");
  // The inquiry number appears padded to ten digits here: 55 as 0000000055.
  EXPECT_EQ(lines[3], "GICHE TABLE 업데이트 성공<이체처리결과조회수신> : 0000000055");
}

// Which answers settle a general transfer, and with which code.
TEST_F(TransferResultAnswersTest, GeneralResultRules) {
  struct Case {
    std::string bank, head, process;
    std::optional<std::string> rowCode;   // the transfer row's ErrCode before
    std::optional<std::string> expected;  // after; nullopt: the row is left alone
  };
  const std::string blank = "    ";
  // GICHE rules. At bank 26 the process code wins when it is not blank, else the head; both blank
  // settles nothing. At other banks, head 0000 takes the process code when there is one and
  // settles nothing without it. Head 0100 settles with 0100 itself, and any other head settles
  // nothing. An empty ErrCode counts as unsettled, as the 5608 case shows.
  const Case cases[] = {
      {"26", "0000", blank, std::nullopt, "0000"},  // bank 26: P, else H
      {"26", "0133", "1500", std::nullopt, "1500"},
      {"26", "0133", blank, "9999", "0133"},
      {"26", blank, blank, std::nullopt, std::nullopt},
      {"20", "0000", "0000", std::nullopt, "0000"},
      {"20", "0000", "5608", "", "5608"},
      {"20", "0000", blank, std::nullopt, std::nullopt},
      {"20", "0100", "0133", std::nullopt, "0100"},
      {"20", "0133", "0133", std::nullopt, std::nullopt},
      {"20", "0100", blank, "0000", std::nullopt},  // a success is never overwritten
  };
  // Each case inserts and inquires its own number, so rows from earlier cases never match.
  // inquired holds six zero-padded digits plus the terminator.
  int number = 0;
  for (const Case& c : cases) {
    ++number;
    SCOPED_TRACE(c.bank + " H[" + c.head + "] P[" + c.process + "]");
    log_.clear();
    InsertRow("GICHE", kToday, number, c.rowCode);
    char inquired[7];
    std::snprintf(inquired, sizeof inquired, "%06d", number);

    EXPECT_TRUE(
        handlers_.ProcRecv610100(ResultAnswer("0610100", c.bank, c.head, c.process, inquired)));

    const Row row = ReadRow("GICHE", kToday, number, {"ErrCode", "sr_flag"});
    if (c.expected) {
      EXPECT_EQ(row, (Row{{"ErrCode", c.expected}, {"sr_flag", "4"}}));
    } else {
      EXPECT_EQ(row, (Row{{"ErrCode", c.rowCode}, {"sr_flag", "1"}}));
    }
    const std::vector<std::string> lines = LogLines();
    // The decision line reports whether the answer chose a code, not whether a row changed. In the
    // last case it says TRUE, yet the WHERE guard keeps the row's '0000'.
    const bool settled = c.expected || c.rowCode == "0000";
    const std::string decision = settled ? "GICHE TABLE UPDATE \"수행->TRUE\" SQL:["
                                         : "GICHE TABLE UPDATE \"수행->FALSE\" SQL:[";
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const std::string& line) { return line.starts_with(decision); }),
              1);
    // At bank 26 an extra third line reports the head, the process code and the inquired number.
    if (c.bank == "26") {
      EXPECT_EQ(lines[2], "신한은행 이체처리 결과조회 : [" + c.head + " : " + c.process + " : " +
                              inquired + "]");
    }
  }
}

// Which answers settle a liquor-tax transfer, and with which code.
TEST_F(TransferResultAnswersTest, LiquorResultRules) {
  struct Case {
    const char* name;
    HandlerMethod handler;
    std::string bank, head, process;
    std::optional<std::string> rowCode;
    std::optional<std::string> expected;  // nullopt: the row is left alone
  };
  const std::string blank = "    ";
  // Liquor rules. At banks other than 20 and 21, head 0100 takes the process code, head 0000 takes
  // it only when present, and another head settles nothing. Bank 20 takes the process code for any
  // head that is not empty; bank 21 takes the head first. A blank head is trimmed to empty for
  // collection and settles nothing. For payment it still counts, leaving ErrCode "" at bank 21 and
  // the process code at bank 20. The payment table skips a NULL ErrCode row, and no row holding
  // '0000' is overwritten.
  const Case cases[] = {
      {"0100 takes the process code", kCollection, "11", "0100", "0133", "9999", "0133"},
      {"0000 with a process code", kCollection, "11", "0000", "0133", "9999", "0133"},
      {"0000 without a process code", kCollection, "11", "0000", blank, std::nullopt, std::nullopt},
      {"another failure settles nothing", kCollection, "11", "0133", "0133", std::nullopt,
       std::nullopt},
      {"bank 20, any response", kPayment, "20", "0133", "5608", "9999", "5608"},
      {"bank 21 puts its response first", kCollection, "21", "U302", "0000", std::nullopt, "U302"},
      {"bank 21 success", kPayment, "21", "0000", "0000", "9999", "0000"},
      {"blank response is empty for collection: it is trimmed", kCollection, "21", blank, "0000",
       std::nullopt, std::nullopt},
      {"blank response counts for payment at bank 21", kPayment, "21", blank, "0000", "9999", ""},
      {"blank response counts for payment at bank 20", kPayment, "20", blank, "0133", "9999",
       "0133"},
      {"blank response at bank 20 collection", kCollection, "20", blank, "0133", std::nullopt,
       std::nullopt},
      {"a NULL collection row is completed", kCollection, "11", "0100", "0133", std::nullopt,
       "0133"},
      {"a NULL payment row is not", kPayment, "11", "0100", "0133", std::nullopt, std::nullopt},
      {"a success is never overwritten", kCollection, "11", "0100", "0133", "0000", std::nullopt},
  };
  int number = 0;
  for (const Case& c : cases) {
    ++number;
    SCOPED_TRACE(c.name);
    log_.clear();
    // The handler decides both the table and the message code, so each case names only the
    // handler.
    const bool collection = c.handler == kCollection;
    const char* table = collection ? "CMSJICHE102" : "CMSJICHE103";
    const char* code = collection ? "0611100" : "0612100";
    InsertRow(table, kToday, number, c.rowCode);
    char inquired[7];
    std::snprintf(inquired, sizeof inquired, "%06d", number);

    EXPECT_TRUE((handlers_.*c.handler)(ResultAnswer(code, c.bank, c.head, c.process, inquired)));

    const Row row = ReadRow(table, kToday, number, {"ErrCode", "sr_flag"});
    if (c.expected) {
      EXPECT_EQ(row, (Row{{"ErrCode", c.expected}, {"sr_flag", "4"}}));
    } else {
      EXPECT_EQ(row, (Row{{"ErrCode", c.rowCode}, {"sr_flag", "1"}}));
    }
    // The two handlers word their success lines differently, and both run the code and number
    // together.
    const std::string success = collection ? "주류수납이체처리결과조회 수신 성공0611100000055"
                                           : "주류 지급이체처리결과조회 수신 성공 : 0612100000055";
    // The HeadCd line shows a blank head as empty for collection and as four blanks for payment.
    const std::string head = collection ? "" : blank;
    // Exactly two lines whatever the outcome, so these handlers log no decision line.
    EXPECT_EQ(LogLines(),
              (std::vector<std::string>{
                  "HeadCd : " + (c.head == blank ? head : c.head) + "   ProcCd : " + c.process,
                  success}));
  }
}

// A message number that is not digits refuses the answer whole. An inquired transfer number
// that is not digits still completes the inquiry row, so it does not wait at '2' for ever; only
// the transfer row is left, with a line saying so.
TEST_F(TransferResultAnswersTest, NumbersThatAreNotDigitsNeverReachAStatement) {
  struct Case {
    const char* seqNo;
    const char* inquired;
    bool inquiryRowWritten;
  };
  // A trailing blank in the message number is rejected like text, so the number is not trimmed
  // before the digit check.
  const Case cases[] = {{"0 OR 1", "000123", false},
                        {"00055 ", "000123", false},
                        {"000055", "0 OR 1", true},
                        {"000055", "12'345", true}};
  for (const ResultKind& kind : Kinds()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(kind.name) + " [" + c.seqNo + "][" + c.inquired + "]");
      // Emptying the inquiry table keeps one kInquiry row per iteration. The extra transfer row
      // numbered 1 would reveal a statement whose condition matched more than the inquired number.
      database_.Mydb1().exec(std::string("DELETE FROM ") + kind.inquiryTable);
      InsertRow(kind.inquiryTable, kToday, kInquiry);
      InsertRow(kind.transferTable, kToday, kTransfer, "9999");
      InsertRow(kind.transferTable, kToday, 1, "9999");
      log_.clear();
      const std::string inquiry = TableDump(kind.inquiryTable);
      const std::string transfer = TableDump(kind.transferTable);

      // done() is true exactly when the inquiry row was written, so a bad inquired number still
      // counts the answer as handled.
      EXPECT_EQ((handlers_.*
                 kind.handler)(ResultAnswer(kind.code, "20", "0100", "0133", c.inquired, c.seqNo))
                    .done(),
                c.inquiryRowWritten);

      // The transfer table never changes, whichever number is bad.
      EXPECT_EQ(TableDump(kind.transferTable), transfer);
      if (!c.inquiryRowWritten) {
        EXPECT_EQ(TableDump(kind.inquiryTable), inquiry);
        // A bad message number logs one line and touches neither table.
        EXPECT_EQ(log_.lines().size(), 1u);
        continue;
      }
      EXPECT_EQ(ReadRow(kind.inquiryTable, kToday, kInquiry, {"sr_flag"}), (Row{{"sr_flag", "4"}}));
      const auto lines = log_.lines();
      EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                              [&](const std::string& line) {
                                return line.find(
                                           "inquired transfer number is not digits, "
                                           "transfer row not updated : [" +
                                           std::string(kind.code) + "][000055][" + c.inquired +
                                           "]") != std::string::npos;
                              }),
                1);
      // Emptying the transfer table lets the next case start from the same rows.
      database_.Mydb1().exec(std::string("DELETE FROM ") + kind.transferTable);
    }
  }
}

// Renaming the inquiry table makes its UPDATE fail. The handler returns false, logs one line and
// leaves the transfer row untouched, so the transfer update runs only after a successful inquiry
// update.
TEST_F(TransferResultAnswersTest, InquiryTableErrorStopsBeforeTheTransfer) {
  struct Case {
    const char* kind;
    std::string prefix;  // the line up to the statement
    std::string end;     // how the statement ends in the line
  };
  const Case cases[] = {
      {"0610100",
       " 일반이체처리 결과조회 업데이트 에러 : [0610100]-[000055][UPDATE ICHERESULT SET ",
       "SendDate = '20240305'"},  // this line has no closing bracket
      {"0611100", "수납이체처리결과조회 업데이트 에러 : [0611100000055][UPDATE ICHERESULT_102 SET ",
       "SendDate = '20240305']"},
      {"0612100", "지급이체처리결과조회 업데이트 에러 : [0612100000055][UPDATE ICHERESULT_103 SET ",
       "SendDate = '20240305']"},
  };
  for (const Case& c : cases) {
    // Looks the kind up by name in the shared Kinds() table; each name in cases is one of its
    // entries.
    const ResultKind& kind =
        *std::find_if(Kinds().begin(), Kinds().end(),
                      [&](const ResultKind& k) { return std::string(k.name) == c.kind; });
    SCOPED_TRACE(kind.name);
    log_.clear();
    InsertRow(kind.transferTable, kToday, kTransfer, "9999");
    const std::string transfer = TableDump(kind.transferTable);
    Exec(std::string("ALTER TABLE ") + kind.inquiryTable + " RENAME TO gone");

    EXPECT_FALSE((handlers_.*kind.handler)(ResultAnswer(kind.code, "20", "0000", "0000")));

    EXPECT_EQ(TableDump(kind.transferTable), transfer);
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with(c.prefix)) << lines[0];
    EXPECT_TRUE(lines[0].ends_with(c.end + " : " + MissingTable(kind.inquiryTable))) << lines[0];
    // The resident number stays out of the log.
    EXPECT_EQ(lines[0].find("8001011234567"), std::string::npos) << lines[0];
    // The liquor statements log JuminNo as thirteen asterisks, the width of the field, in place of
    // the digits.
    if (kind.handler != kGeneral) {
      EXPECT_NE(lines[0].find("JuminNo = '*************'"), std::string::npos) << lines[0];
    }
    Exec(std::string("ALTER TABLE gone RENAME TO ") + kind.inquiryTable);
  }
}

// With the transfer table renamed, the inquiry row still reads sr_flag "4". Its update is not
// undone when the second update fails, yet the handler returns false.
TEST_F(TransferResultAnswersTest, TransferTableErrorKeepsTheInquiryRow) {
  struct Case {
    const char* kind;
    std::string line;  // up to the statement
  };
  const Case cases[] = {
      {"0610100",
       "일반 이체테이블 업데이트 에러<이체처리결과조회수신>: [0610100000055][UPDATE GICHE SET "},
      {"0611100", "수납이체 업데이트 에러<결과조회응답> : [0611100000055][UPDATE CMSJICHE102 SET "},
      {"0612100", "지급이체 업데이트 에러<결과조회응답> : [0612100000055][UPDATE CMSJICHE103 SET "},
  };
  for (const Case& c : cases) {
    const ResultKind& kind =
        *std::find_if(Kinds().begin(), Kinds().end(),
                      [&](const ResultKind& k) { return std::string(k.name) == c.kind; });
    SCOPED_TRACE(kind.name);
    log_.clear();
    InsertRow(kind.inquiryTable, kToday, kInquiry);
    Exec(std::string("ALTER TABLE ") + kind.transferTable + " RENAME TO gone");

    EXPECT_FALSE((handlers_.*kind.handler)(ResultAnswer(kind.code, "20", "0000", "0000")));

    EXPECT_EQ(ReadRow(kind.inquiryTable, kToday, kInquiry, {"sr_flag"}), (Row{{"sr_flag", "4"}}));
    const std::vector<std::string> lines = LogLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines.back().starts_with(c.line)) << lines.back();
    const std::string error = " : " + MissingTable(kind.transferTable);
    // Either spacing before the SendDate value is accepted, so the test does not pin that spacing
    // per kind.
    EXPECT_TRUE(lines.back().ends_with("and SendDate ='20240305']" + error) ||
                lines.back().ends_with("and SendDate = '20240305']" + error))
        << lines.back();
    Exec(std::string("ALTER TABLE gone RENAME TO ") + kind.transferTable);
  }
}

}  // namespace
}  // namespace kovo::handlers
