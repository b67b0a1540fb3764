/*
 * Exercises the three transfer-answer handlers against the fixture's database, log and SMS
 * recorder. Each test walks the Kinds() table, builds one body with TransferAnswer, calls the
 * handler through its member pointer, and then checks the table rows, the log lines and
 * autoSms_.requests. log_, settings_, the tables and autoSms_ persist across loop iterations
 * within a test, so each iteration clears what it compares first. The checks cover which row an
 * answer completes, numbers that must never reach a statement, database and connection failures,
 * and which automatic SMS case an answer picks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/handlers/message_handler.h"
#include "tests/db/answer_handler_fixture.h"

namespace kovo::handlers {
namespace {

// One answer body for every transfer answer; each handler reads the fields it needs.
protocol::Message TransferAnswer(std::string_view code, std::string_view seqNo,
                                 std::string_view response, std::string_view bank = "20") {
  // Answer fills the header fields, and each write below puts a body field at a fixed offset and
  // width without overlapping the others. Values shorter than their width come back padded: the
  // SMS test expects the 12-digit accounts at 120 and 180 as 15 characters ending in three blanks.
  protocol::Message message = Answer(code, seqNo, response, bank);
  message.writeText(120, 15, "110123456789");
  message.writeText(149, 2, "20");
  message.writeText(151, 13, "0000000100000");
  message.writeText(164, 1, "+");
  message.writeText(165, 13, "0000001234567");
  message.writeText(178, 2, bank);
  message.writeText(180, 15, "220987654321");
  // Nine bytes with two leading blanks, yet every expected row holds Fee as "0000500", so the
  // handlers trim the field before storing it.
  message.writeText(195, 9, "  0000500");
  message.writeText(204, 16, "CMS'\\01");  // a quote and a backslash reach the column as sent
  // Only the GICHE handler stores this, as TaProcNo "7788"; the other two tables leave TaProcNo
  // NULL, as their expected rows show.
  message.writeText(236, 6, " 7788");
  message.writeText(242, 5, "00010");
  message.writeText(247, 8, "00002000");
  message.writeText(255, 9, "000030000");
  return message;
}

// One entry per handler, so each test body runs unchanged for all three tables. The success log
// line is successLine + code + "]-[" + seqNo + "]".
struct TransferKind {
  const char* name;
  HandlerMethod handler;
  const char* code;
  const char* table;
  const char* successLine;  // UTF-8, before the code
  // Followed directly by the code and the number with no separator, then the failed statement in
  // brackets.
  const char* errorLine;
  // A std::nullopt value means the column must read back as NULL: GICHE leaves CmsCode unset, and
  // the other two leave TaProcNo unset.
  Row expected;  // today's row after the answer "E12 "
};

// Built once on the first call as a function-local static and returned by reference, so every loop
// walks the same three entries in the same order.
const std::vector<TransferKind>& Kinds() {
  static const std::vector<TransferKind> kinds = {
      {"GICHE",
       &TransferAnswerHandlers::ProcRecvGIche,
       "0110100",
       "GICHE",
       "일반 이체 수신 업데이트 성공 : [",
       "ProcRecvGIche Update Sql Error : [",
       {{"ErrCode", "E12 "},
        {"Sign", "+"},
        {"Remain", "0000001234567"},
        {"Fee", "0000500"},
        {"TaProcNo", "7788"},
        {"TaErrFee", "00010"},
        {"TaErrPrice", "00002000"},
        {"TaErrMoney", "000030000"},
        {"CmsCode", std::nullopt},
        {"sr_flag", "4"},
        {"ReceiveDate", "20240305"},
        {"ReceiveTime", "143015"}}},
      {"CMSJICHE102",
       &TransferAnswerHandlers::ProcRecvJIche_102,
       "0112100",
       "CMSJICHE102",
       "주류 수납 이체 업데이트 성공 : [",
       "ProcRecvJIche_102 Update Sql Error : [",
       {{"ErrCode", "E12 "},
        {"Sign", "+"},
        {"Remain", "0000001234567"},
        {"Fee", "0000500"},
        {"CmsCode", "CMS'\\01"},
        {"TaProcNo", std::nullopt},
        {"sr_flag", "4"},
        {"ReceiveDate", "20240305"},
        {"ReceiveTime", "143015"}}},
      {"CMSJICHE103",
       &TransferAnswerHandlers::ProcRecvJIche_103,
       "0113100",
       "CMSJICHE103",
       "주류 지급 이체 업데이트 성공 : [",
       "ProcRecvJIche_103 Update sql Error : [",
       {{"ErrCode", "E12 "},
        {"Sign", "+"},
        {"Remain", "0000001234567"},
        {"Fee", "0000500"},
        {"CmsCode", "CMS'\\01"},
        {"TaProcNo", std::nullopt},
        {"sr_flag", "4"},
        {"ReceiveDate", "20240305"},
        {"ReceiveTime", "143015"}}},
  };
  return kinds;
}

// Lists the row's columns in its iteration order, so ReadRow is asked for exactly the columns an
// expected Row names and the two rows compare whole.
std::vector<std::string> ColumnsOf(const Row& row) {
  std::vector<std::string> columns;
  for (const auto& [column, value] : row) columns.push_back(column);
  return columns;
}

using TransferAnswersTest = AnswerHandlerTest;

// Three rows per table: today's 123 is the target, today's 124 shares the date but not the number,
// and yesterday's 123 shares the number but not the date. Only the first may change.
TEST_F(TransferAnswersTest, CompletesTodaysRowOnly) {
  for (const TransferKind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    log_.clear();
    InsertRow(kind.table, kToday, 123);
    InsertRow(kind.table, kToday, 124);
    InsertRow(kind.table, kYesterday, 123);  // sent before midnight: a late answer misses it
    const std::string yesterday = TableDump(kind.table);

    // The response "E12 " keeps its trailing blank in ErrCode, and sr_flag becomes "4" with the
    // fixture's receive date and time.
    EXPECT_TRUE((handlers_.*kind.handler)(TransferAnswer(kind.code, "000123", "E12 ")));

    EXPECT_EQ(ReadRow(kind.table, kToday, 123, ColumnsOf(kind.expected)), kind.expected);
    // Untouched rows keep what InsertRow gave them: sr_flag "1" and a NULL ErrCode.
    EXPECT_EQ(ReadRow(kind.table, kToday, 124, {"sr_flag", "ErrCode"}),
              (Row{{"sr_flag", "1"}, {"ErrCode", std::nullopt}}));
    EXPECT_EQ(ReadRow(kind.table, kYesterday, 123, {"sr_flag", "ErrCode"}),
              (Row{{"sr_flag", "1"}, {"ErrCode", std::nullopt}}));
    EXPECT_EQ(LogLines(),
              std::vector<std::string>{std::string(kind.successLine) + kind.code + "]-[000123]"});
  }
}

// Number 77 exists only under yesterday's date, so the UPDATE matches nothing. The handler still
// returns true and logs its usual success line, so that line means the statement ran, not that a
// row changed.
TEST_F(TransferAnswersTest, AnswerWithoutRowIsStillHandled) {
  for (const TransferKind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    log_.clear();
    InsertRow(kind.table, kYesterday, 77);
    const std::string before = TableDump(kind.table);

    EXPECT_TRUE((handlers_.*kind.handler)(TransferAnswer(kind.code, "000077", "0000")));

    EXPECT_EQ(TableDump(kind.table), before);
    EXPECT_EQ(LogLines(),
              std::vector<std::string>{std::string(kind.successLine) + kind.code + "]-[000077]"});
  }
}

// Two rows per table, numbered 1 and 2, make any statement that did run visible in the dump,
// whichever row its condition matched.
TEST_F(TransferAnswersTest, NumberThatIsNotDigitsRunsNoStatement) {
  for (const TransferKind& kind : Kinds()) {
    InsertRow(kind.table, kToday, 1);
    InsertRow(kind.table, kToday, 2);
  }
  // Each bad number is six characters, like the valid numbers used here: text, an inner blank, a
  // sign, a quote, and all blanks.
  for (const char* seqNo : {"0 OR 1", "12 345", "-00001", "00001'", "      "}) {
    for (const TransferKind& kind : Kinds()) {
      SCOPED_TRACE(std::string(kind.name) + " [" + seqNo + "]");
      log_.clear();
      const std::string before = TableDump(kind.table);
      // The statement counter must not move, which shows each handler rejects the number before it
      // touches the database.
      const std::uint64_t statements = StatementsRun();

      EXPECT_FALSE((handlers_.*kind.handler)(TransferAnswer(kind.code, seqNo, "0000")));

      EXPECT_EQ(StatementsRun(), statements);
      EXPECT_EQ(TableDump(kind.table), before);
      // Exactly one line, and it quotes the rejected number in brackets.
      ASSERT_EQ(log_.lines().size(), 1u);
      EXPECT_NE(log_.lines()[0].find(std::string("[") + seqNo + "]"), std::string::npos)
          << log_.lines()[0];
    }
  }
}

// The SMS switches and an SmsID are set so that a request would appear if a failed update still
// went on to the SMS step.
TEST_F(TransferAnswersTest, DatabaseErrorIsLoggedWithStatementAndMakesNoSms) {
  settings_.gbSmsID = "SMSID";
  settings_.gbSMS_AUTO_SU_SUCCESS = true;
  settings_.gbSMS_AUTO_JI_SUCCESS = true;
  for (const TransferKind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    log_.clear();
    // Renaming the table makes the UPDATE fail with the database's error for the absent table. The
    // table is renamed back at the end of the iteration, which also frees the name gone for the
    // next kind.
    Exec(std::string("ALTER TABLE ") + kind.table + " RENAME TO gone");

    EXPECT_FALSE((handlers_.*kind.handler)(TransferAnswer(kind.code, "000123", "0000")));

    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    // The line holds errorLine with the code and number run together, then the whole statement in
    // brackets: ErrCode and Sign lead the SET list, SeqNo is compared unquoted, SendDate is
    // quoted, and the database message follows after " : ". Only the head and tail are compared
    // because the middle columns differ per table.
    const std::string prefix = std::string(kind.errorLine) + kind.code + "000123][UPDATE " +
                               kind.table + " SET ErrCode = '0000', Sign = '+', ";
    const std::string suffix =
        "WHERE SeqNo = 000123 and SendDate = '20240305'] : " + MissingTable(kind.table);
    EXPECT_EQ(lines[0].substr(0, prefix.size()), prefix);
    EXPECT_TRUE(lines[0].ends_with(suffix)) << lines[0];
    EXPECT_TRUE(autoSms_.requests.empty());
    Exec(std::string("ALTER TABLE gone RENAME TO ") + kind.table);
  }
}

TEST_F(TransferAnswersTest, LostConnectionIsReportedNotThrown) {
  // Disconnecting once before the loop makes every handler meet a closed connection.
  database_.Mydb1().disconnect();
  for (const TransferKind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    log_.clear();
    bool handled = true;
    // done() reads the handled flag from the result. EXPECT_NO_THROW shows the failure comes back
    // as a false result, logged under the same errorLine prefix as a failed statement.
    EXPECT_NO_THROW(
        handled = (handlers_.*kind.handler)(TransferAnswer(kind.code, "000123", "0000")).done());
    EXPECT_FALSE(handled);
    ASSERT_EQ(LogLines().size(), 1u);
    EXPECT_TRUE(LogLines()[0].starts_with(kind.errorLine)) << LogLines()[0];
  }
}

// The automatic SMS each answer asks for. The payee is never found here, so every case also
// shows its not-found line.
TEST_F(TransferAnswersTest, ChoosesTheAutomaticSmsCase) {
  // Each flag is copied into one switch before its case runs: gbSMS_AUTO_SU_SUCCESS,
  // gbSMS_AUTO_SU_ERR, gbSMS_AUTO_JI_SUCCESS and gbSMS_AUTO_JI_ERR, in that order.
  struct Switches {
    bool collectionSuccess = false;
    bool collectionShortfall = false;
    bool paymentSuccess = false;
    bool paymentFailure = false;
  };
  // The one request a case expects, plus the not-found line that the handler logs last because
  // autoSms_ answers kPayeeNotFound.
  struct Sms {
    std::string account;
    std::string replyNumber;
    std::string caseText;  // UTF-8
    std::string notFoundLine;
  };
  // bank goes to the header, transBank to bytes 178-179, gubun to 149-150 and price to 151-163;
  // sms is std::nullopt when no request may be made.
  struct Case {
    const char* name;
    HandlerMethod handler;
    std::string code, bank, transBank, response, gubun, price;
    Switches on;
    std::optional<Sms> sms;
  };
  const HandlerMethod giche = &TransferAnswerHandlers::ProcRecvGIche;
  const HandlerMethod collection = &TransferAnswerHandlers::ProcRecvJIche_102;
  const HandlerMethod payment = &TransferAnswerHandlers::ProcRecvJIche_103;
  // The two accounts as written at bytes 120 and 180, padded to the 15-byte field.
  const std::string first = "110123456789   ";
  const std::string second = "220987654321   ";
  const std::string suReply = "02-123-4567";
  const std::string jiReply = "031-555-1234";
  // Thirteen digits for 100000, which the case texts show as "100,000"; a price that is not all
  // digits shows as 0 in the last case.
  const std::string price = "0000000100000";
  const Switches all{true, true, true, true};
  // The cases give these rules. For GICHE, Gubun 20 is a collection, 30 is a payment, and any
  // other Gubun gets no SMS. Header bank 21 makes a GICHE collection use the second account. A
  // GICHE payment to a different bank adds a note line. The shortfall text needs a bank-specific
  // response, 5608 at bank 20 or 0133 at bank 04, and then uses the collection switch and reply
  // number even for a payment. The liquor handlers choose by handler, not Gubun, and add no note.
  const Case cases[] = {
      {"collection at bank 20 looks up the first account",
       giche,
       "0110100",
       "20",
       "20",
       "0000",
       "20",
       price,
       {.collectionSuccess = true},
       Sms{first, suReply, "계좌에서100,000원정상출금♥감사♥",
           "<수납이체 정상처리> SMS 대상자 정보가 없음 - 계좌번호[" + first + "]"}},
      {"collection at bank 21 looks up the second account",
       giche,
       "0111100",
       "21",
       "21",
       "0000",
       "20",
       price,
       {.collectionSuccess = true},
       Sms{second, suReply, "계좌에서100,000원정상출금♥감사♥",
           "<수납이체 정상처리> SMS 대상자 정보가 없음 - 계좌번호[" + second + "]"}},
      {"payment to the same bank", giche, "0110100", "20", "20", "0000", "30", price, all,
       Sms{second, jiReply, "으로100,000원송금",
           "<지급이체 정상처리> SMS 대상자 정보가 없음 - 계좌번호[" + second + "]"}},
      {"payment to another bank adds the note",
       giche,
       "0111100",
       "20",
       "26",
       "0000",
       "30",
       price,
       {.paymentSuccess = true},
       Sms{second, jiReply, "으로100,000원송금\r\n타행불능시재통지",
           "<지급이체 정상처리> SMS 대상자 정보가 없음 - 계좌번호[" + second + "]"}},
      {"payment switched off",
       giche,
       "0110100",
       "20",
       "20",
       "0000",
       "30",
       price,
       {.collectionSuccess = true},
       std::nullopt},
      {"collection switched off",
       giche,
       "0110100",
       "20",
       "20",
       "0000",
       "20",
       price,
       {.paymentSuccess = true},
       std::nullopt},
      {"Gubun neither 20 nor 30", giche, "0110100", "20", "20", "0000", "40", price, all,
       std::nullopt},
      {"bank 20's insufficient balance",
       giche,
       "0110100",
       "20",
       "20",
       "5608",
       "20",
       price,
       {.collectionShortfall = true},
       Sms{first, suReply, "계좌에서 잔액부족으로 출금실패함",
           "<수납이체 잔액부족 처리> SMS 대상자 정보가 없음 - 계좌번호[" + first + "]"}},
      {"insufficient balance also for a payment",
       giche,
       "0110100",
       "04",
       "04",
       "0133",
       "30",
       price,
       {.collectionShortfall = true},
       Sms{second, suReply, "계좌에서 잔액부족으로 출금실패함",
           "<수납이체 잔액부족 처리> SMS 대상자 정보가 없음 - 계좌번호[" + second + "]"}},
      {"another bank's insufficient-balance code", giche, "0110100", "20", "20", "0133", "20",
       price, all, std::nullopt},
      {"a bank code that is not a number", giche, "0110100", "AB", "AB", "0133", "20", price, all,
       std::nullopt},
      {"liquor collection",
       collection,
       "0112100",
       "20",
       "20",
       "0000",
       "30",
       price,
       {.collectionSuccess = true},
       Sms{first, suReply, "계좌에서100,000원정상출금♥감사♥",
           "<주류수납이체 정상처리> SMS 대상자 정보가 없음 - 계좌번호[" + first + "]"}},
      {"liquor collection short of balance",
       collection,
       "0112100",
       "21",
       "21",
       "U302",
       "",
       price,
       {.collectionShortfall = true},
       Sms{first, suReply, "계좌에서 잔액부족으로 출금실패함",
           "<주류수납이체 잔액부족처리> SMS 대상자 정보가 없음 - 계좌번호[" + first + "]"}},
      {"liquor payment, no note for another bank",
       payment,
       "0113100",
       "20",
       "26",
       "0000",
       "",
       price,
       {.paymentSuccess = true},
       Sms{second, jiReply, "으로100,000원송금함",
           "<주류지급이체 정상처리> SMS 대상자 정보가 없음 - 계좌번호[" + second + "]"}},
      {"liquor payment failure has no text", payment, "0113100", "04", "04", "0133", "", price, all,
       std::nullopt},
      {"amount that is not a number shows 0",
       collection,
       "0112100",
       "20",
       "20",
       "0000",
       "",
       "00000ABC00000",
       {.collectionSuccess = true},
       Sms{first, suReply, "계좌에서0원정상출금♥감사♥",
           "<주류수납이체 정상처리> SMS 대상자 정보가 없음 - 계좌번호[" + first + "]"}},
  };

  // Settings shared by every case; only the four switches change per case.
  settings_.gbSmsID = "SMSID";
  settings_.gbSMS_SU_WORKER = suReply;
  settings_.gbSMS_JI_WORKER = jiReply;
  autoSms_.answer = AutoSmsResult::kPayeeNotFound;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_.clear();
    autoSms_.requests.clear();
    settings_.gbSMS_AUTO_SU_SUCCESS = c.on.collectionSuccess;
    settings_.gbSMS_AUTO_SU_ERR = c.on.collectionShortfall;
    settings_.gbSMS_AUTO_JI_SUCCESS = c.on.paymentSuccess;
    settings_.gbSMS_AUTO_JI_ERR = c.on.paymentFailure;
    // TransferAnswer also writes the header bank to 178, so transBank, gubun and price are
    // overwritten afterwards to vary just those fields.
    protocol::Message message = TransferAnswer(c.code, "000001", c.response, c.bank);
    message.writeText(178, 2, c.transBank);
    message.writeText(149, 2, c.gubun);
    message.writeText(151, 13, c.price);

    EXPECT_TRUE((handlers_.*c.handler)(message));

    // With no request, the success line is the only one logged.
    if (!c.sms) {
      EXPECT_TRUE(autoSms_.requests.empty());
      EXPECT_EQ(LogLines().size(), 1u);
      continue;
    }
    ASSERT_EQ(autoSms_.requests.size(), 1u);
    const AutoSmsRequest& request = autoSms_.requests[0];
    EXPECT_EQ(request.senderId, "FIRM000001");
    EXPECT_EQ(request.account, c.sms->account);
    EXPECT_EQ(request.replyNumber, c.sms->replyNumber);
    // The request's text is converted with text::toUtf8 before it is compared with the UTF-8
    // literal.
    EXPECT_EQ(text::toUtf8(request.caseText), c.sms->caseText);
    EXPECT_EQ(LogLines().back(), c.sms->notFoundLine);
  }
}

// The switches are on but gbSmsID has not been set by this test, and no request is made. A second
// TransferAnswerHandlers built with NullAutoSms is then called in its MessageHandler form from
// BindHandler. With gbSmsID set, it still logs only its success line, with no not-found line.
TEST_F(TransferAnswersTest, NoSmsWithoutSmsIdAndNoLineWithoutNumber) {
  settings_.gbSMS_AUTO_SU_SUCCESS = true;
  settings_.gbSMS_AUTO_SU_ERR = true;
  settings_.gbSMS_AUTO_JI_SUCCESS = true;
  const protocol::Message success = TransferAnswer("0110100", "000001", "0000");

  EXPECT_TRUE(handlers_.ProcRecvGIche(success));
  EXPECT_TRUE(autoSms_.requests.empty());

  // The server's stand-in until the SMS service exists.
  NullAutoSms none;
  // Built over the fixture's database_, log_ and settings_, so its lines land in the log that
  // LogLines reads.
  TransferAnswerHandlers withNullSms(database_, log_, settings_, none);
  const MessageHandler handler = BindHandler(withNullSms, &TransferAnswerHandlers::ProcRecvGIche);
  settings_.gbSmsID = "SMSID";
  log_.clear();
  EXPECT_TRUE(handler(success));
  EXPECT_EQ(LogLines().size(), 1u);  // the success line alone
}

}  // namespace
}  // namespace kovo::handlers
