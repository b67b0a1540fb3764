/*
 * Drives each enquiry-answer handler of EnquiryAnswerHandlers against a test database and checks
 * the row it updates, the statements it runs and the lines it logs. Kinds() is a table of five
 * answer kinds; each entry pairs a handler member pointer with its message code, target table,
 * body fields, the exact columns it must change and its expected success and error lines.
 * EnquiryAnswer builds a message from one entry. The fixture reads whole rows back through FullRow
 * and diffs them with Changed, so any column a handler touches beyond the listed ones fails.
 * Further tests cover name decoding, refusal of non-digit values written unquoted into statements,
 * a failure-status answer, and the SMS login answer that sets the SMS id and the caption.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "server/handlers/enquiry_answer_handlers.h"
#include "server/protocol/field_routines.h"
#include "tests/db/answer_handler_fixture.h"

namespace kovo::handlers {
namespace {

using EnquiryMethod = Outcome (EnquiryAnswerHandlers::*)(const protocol::Message&);
using Columns = std::map<std::string, std::string>;  // lower-case column -> value

// One fixed-width text field of an answer body, written into the message as width bytes starting
// at byte offset.
struct Field {
  int offset;
  int width;
  std::string value;
};

// One entry of the table that drives the loop tests. The handler is called through the member
// pointer on the fixture's handler object. The diff of the whole row is compared with changed, so
// changed must list every column the handler writes and nothing more.
struct EnquiryKind {
  const char* name;
  EnquiryMethod handler;
  const char* code;
  const char* table;
  std::vector<Field> body;
  Columns changed;          // every column the answer changes, with its new value
  std::string successLine;  // UTF-8
  // errorLine is matched as a prefix of the first log line; the rest of that line depends on the
  // database's message.
  std::string errorLine;    // UTF-8, up to the statement
};

// The expected name column for this field is the bare CP949 text, so the handler strips both the
// shift-out and shift-in markers before storing.
const std::string kName = protocol::kShiftOut + "홍길동"_cp949 + protocol::kShiftIn;

// Built once, as a function-local static. Tests index it by position: [1] is balance, [2] the
// account-holder name, [4] the notice count. Reordering the entries breaks those tests.
const std::vector<EnquiryKind>& Kinds() {
  // The expected values show the handler's conversions. Leading blanks are trimmed, so '
  // 00000001234' becomes '00000001234'. Notice counts lose their zeros, so '000012' becomes '12'.
  // The quote and backslash in the balance dummy are stored unchanged. Every kind stores errcode
  // 'E12' from the response code 'E12 ' and sets sr_flag to 4.
  static const std::vector<EnquiryKind> kinds = {
      {"virtual-account totals",
       &EnquiryAnswerHandlers::ProcRecv310400,
       "0310400",
       "VAS_TRSUM",
       {{120, 8, "20240304"},
        {128, 8, "ORGCODE1"},
        {136, 7, "0000012"},
        {143, 13, "0000001500000"},
        {156, 7, "0000001"},
        {163, 13, "0000000010000"},
        {176, 7, "0000003"},
        {183, 13, "0000000090000"},
        {196, 7, "0000000"},
        {203, 13, "0000000000000"},
        {216, 7, "0000015"},
        {223, 13, " 00000001234"}},
       {{"errcode", "E12"},
        {"transdate", "20240304"},
        {"ibgum_tot_gun", "0000012"},
        {"ibgum_tot_money", "0000001500000"},
        {"ibgum_cnl_gun", "0000001"},
        {"ibgum_cnl_money", "0000000010000"},
        {"chul_tot_gun", "0000003"},
        {"chul_tot_money", "0000000090000"},
        {"chul_cnl_gun", "0000000"},
        {"chul_cnl_money", "0000000000000"},
        {"fee_gun", "0000015"},
        {"fee_money", "00000001234"},
        {"sr_flag", "4"}},  // no receive date or time
       "가상계좌 거래집계응답 업데이트 성공 : [0310400]-[000123]",
       "ProcRecv310400 Update Sql Error   : [0310400000123]["},
      {"balance",
       &EnquiryAnswerHandlers::ProcRecv610300,
       "0610300",
       "AMT_SEARCH",
       {{120, 15, "1002003004005"},
        {135, 1, "-"},
        {136, 13, "0000001234567"},
        {149, 13, "P1"},
        {162, 13, "P2"},
        {175, 13, "P3"},
        {188, 13, "0000001000000"},
        {201, 99, " D'UMMY\\"}},
       {{"errcode", "E12"},
        {"bankno", "1002003004005"},
        {"sign", "-"},
        {"janwon", "0000001234567"},
        {"param1", "P1"},
        {"param2", "P2"},
        {"param3", "P3"},
        {"ablewon", "0000001000000"},
        {"dummy", "D'UMMY\\"},
        {"sr_flag", "4"},
        {"receivedate", "20240305"},
        {"receivetime", "143015"}},
       "잔액조회 전문 수신 : 0610300000123",
       "잔액조회 응답 Update sql Error : [0610300000123]["},
      {"account-holder name",
       &EnquiryAnswerHandlers::ProcRecv610600,
       "0610600",
       "TA_NAME_SEARCH",
       {{120, 15, "11122233344"},
        {195, 9, "  0000500"},
        {220, 16, kName},
        {242, 13, "8001011234567"}},
       {{"errcode", "E12"},
        {"fee", "0000500"},
        {"name", "홍길동"_cp949},
        {"rrnocheck", "8001011234567"},
        {"sr_flag", "4"},
        {"receivedate", "20240305"},
        {"receivetime", "143015"}},
       "타행계좌 성명 조회 전문 수신 : 0610600000123",
       " Error   : 0610600000123"},
      {"SMS",
       &EnquiryAnswerHandlers::ProcRecv910900,
       "0910900",
       "SMS_Trans",
       {{120, 6, "000123"}},
       {{"errcode", "E12"},
        {"sr_flag", "4"},
        {"receivedate", "20240305"},
        {"receivetime", "143015"}},
       "SMS 응답 전문 수신 : 0910900000123",
       "SMS 수신전문 Update SQL Error : [0910900000123]["},
      {"notice count",
       &EnquiryAnswerHandlers::ProcRecv9010990,
       "9010990",
       "TCOUNT_SEARCH",
       {{120, 8, "20240304"},
        {128, 6, "000012"},
        {134, 6, "000003"},
        {140, 6, "000000"},
        {146, 6, "D1"},
        {152, 6, "D2"},
        {158, 6, "D3"},
        {164, 6, "D4"},
        {170, 6, "D5"},
        {176, 6, "D6"},
        {182, 6, "D7"},
        {188, 6, "D8"},
        {194, 6, "D9"},
        {200, 100, "TEN"}},
       {{"errcode", "E12"},
        {"depositcnt", "12"},
        {"bgdatacnt", "3"},
        {"taerrcnt", "0"},
        {"dummy1", "D1"},
        {"dummy2", "D2"},
        {"dummy3", "D3"},
        {"dummy4", "D4"},
        {"dummy5", "D5"},
        {"dummy6", "D6"},
        {"dummy7", "D7"},
        {"dummy8", "D8"},
        {"dummy9", "D9"},
        {"dummy10", "TEN"},
        {"sr_flag", "4"},
        {"receivedate", "20240305"},
        {"receivetime", "143015"}},
       "통지건수 조회 전문 수신 : [9010990000123]",
       "통지건수 조회 Update SQL Error   : [9010990000123]["},
  };
  return kinds;
}

// Starts from the fixture's Answer header with response code 'E12 ' and the given message number,
// then writes the kind's body fields in order. Callers may overwrite fields afterwards, as the
// name and digit tests do.
protocol::Message EnquiryAnswer(const EnquiryKind& kind, std::string_view seqNo = "000123") {
  protocol::Message message = Answer(kind.code, seqNo, "E12 ");
  for (const Field& field : kind.body) message.writeText(field.offset, field.width, field.value);
  return message;
}

// Adds whole-row inspection to AnswerHandlerTest, plus a handler object wired to the fixture's
// database, log and settings.
class EnquiryAnswersTest : public AnswerHandlerTest {
 protected:
  // Every column of the row, by lower-case name; NULL as "(null)".
  Columns FullRow(std::string_view table, std::string_view date, int seqNo) {
    // Selects by SendDate and SeqNo, the same key the handlers' UPDATE uses (see the statement
    // checked below), so the row read back is the one a handler targets.
    db::Result result =
        testDb_.connection().query("SELECT * FROM " + std::string(table) + " WHERE SendDate = '" +
                                   std::string(date) + "' AND SeqNo = " + std::to_string(seqNo));
    Columns row;
    // No matching row yields an empty map. A later at() on it throws, and the test then fails.
    if (!result.next()) return row;
    for (std::size_t i = 0; i < result.fieldCount(); ++i) {
      std::string name = result.field(i).name;
      // Lower-casing lets expectations be written as sr_flag however the database reports the
      // column name, for example SR_FLAG.
      std::ranges::transform(name, name.begin(), [](unsigned char c) { return std::tolower(c); });
      // NULL becomes "(null)", so a column going from NULL to a value, or to an empty string,
      // shows up as a change.
      row[name] = result.isNull(i) ? "(null)" : result.value(i);
    }
    return row;
  }

  // Keeps each column of after whose value differs from before. Example: sr_flag '1' before and
  // '4' after gives {sr_flag: "4"}. before.at throws if a column is missing, so both maps must
  // come from the same table.
  static Columns Changed(const Columns& before, const Columns& after) {
    Columns changed;
    for (const auto& [column, value] : after) {
      if (before.at(column) != value) changed[column] = value;
    }
    return changed;
  }

  // Each caption and SMS-member flag the handlers pass to the display callback, in call order.
  std::vector<std::pair<std::string, bool>> shown_;
  // The display callback records into shown_ instead of touching a window.
  EnquiryAnswerHandlers enquiries_{
      database_, log_, settings_,
      [this](const std::string& caption, bool member) { shown_.emplace_back(caption, member); }};
};

// Three rows share the table, but only today's row with number 123 may change. The neighbour with
// number 124 and yesterday's row with number 123 keep sr_flag 1. The handler runs exactly one
// statement and logs only the success line.
TEST_F(EnquiryAnswersTest, CompletesTodaysRowWithExactlyItsColumns) {
  for (const EnquiryKind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    log_.clear();
    InsertRow(kind.table, kToday, 123);
    InsertRow(kind.table, kToday, 124);
    InsertRow(kind.table, kYesterday, 123);  // sent before midnight: a late answer misses it
    const Columns before = FullRow(kind.table, kToday, 123);
    const std::string others = TableDump(kind.table);
    // Counted after the inserts, so the difference below counts only the handler's statements.
    const std::uint64_t statements = StatementsRun();

    // The parentheses around enquiries_.*kind.handler are required, because the call operator
    // binds tighter than .* in C++.
    EXPECT_TRUE((enquiries_.*kind.handler)(EnquiryAnswer(kind)));

    // Comparing whole maps fails on a missing column as well as on an extra one.
    EXPECT_EQ(Changed(before, FullRow(kind.table, kToday, 123)), kind.changed);
    EXPECT_EQ(FullRow(kind.table, kToday, 124).at("sr_flag"), "1");
    EXPECT_EQ(FullRow(kind.table, kYesterday, 123).at("sr_flag"), "1");
    EXPECT_EQ(StatementsRun(), statements + 1);  // no "commit" after a statement that ran
    EXPECT_EQ(LogLines(), std::vector<std::string>{kind.successLine});
  }
}

// With only yesterday's row present, the update matches nothing. The handler still returns true,
// leaves the table byte for byte as it was, and logs the success line.
TEST_F(EnquiryAnswersTest, AnswerWithoutItsRowIsStillHandled) {
  for (const EnquiryKind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    log_.clear();
    InsertRow(kind.table, kYesterday, 123);
    const std::string before = TableDump(kind.table);

    EXPECT_TRUE((enquiries_.*kind.handler)(EnquiryAnswer(kind)));

    EXPECT_EQ(TableDump(kind.table), before);
    EXPECT_EQ(LogLines(), std::vector<std::string>{kind.successLine});
  }
}

// Renaming the table makes the UPDATE fail. The handler then returns false, runs the update plus a
// commit, and logs the error line with the statement. Each kind renames its table to the same name
// gone, so it is renamed back at the end of each iteration.
TEST_F(EnquiryAnswersTest, DatabaseErrorIsLoggedWithTheStatementAndCommitted) {
  for (const EnquiryKind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    log_.clear();
    Exec(std::string("ALTER TABLE ") + kind.table + " RENAME TO gone");
    const std::uint64_t statements = StatementsRun();

    EXPECT_FALSE((enquiries_.*kind.handler)(EnquiryAnswer(kind)));

    EXPECT_EQ(StatementsRun(), statements + 2);  // the update and "commit"
    const std::vector<std::string> lines = LogLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines[0].starts_with(kind.errorLine)) << lines[0];
    // The failure line ends with the database's word; the statement ends its own line or sits
    // in brackets before it.
    EXPECT_TRUE(lines[0].ends_with(" : " + MissingTable(kind.table))) << lines[0];
    // Takes the text from "UPDATE " on the last line. For the name answer that is the whole second
    // line; for the others it is the bracketed statement inside the single error line.
    const std::string statement = lines.back().substr(lines.back().find("UPDATE "));
    // The message number goes into the WHERE clause unquoted, as 000123. With one log line, the
    // statement is followed by "] : " and the database's message.
    EXPECT_TRUE(statement.ends_with(
        "WHERE SeqNo = 000123 and SendDate = '20240305'" +
        std::string(lines.size() == 1 ? "] : " + MissingTable(kind.table) : "")))
        << statement;
    Exec(std::string("ALTER TABLE gone RENAME TO ") + kind.table);
  }
}

// The name answer logs the statement on a line of its own, with the resident number masked.
TEST_F(EnquiryAnswersTest, NameAnswerErrorKeepsTheResidentNumberOutOfTheLog) {
  Exec("ALTER TABLE TA_NAME_SEARCH RENAME TO gone");

  EXPECT_FALSE(enquiries_.ProcRecv610600(EnquiryAnswer(Kinds()[2])));

  // The mask has one asterisk per byte of the 13-byte field. The row itself receives the real
  // number, as the rrnocheck expectation in Kinds() shows.
  EXPECT_EQ(LogLines(),
            (std::vector<std::string>{
                " Error   : 0610600000123 : " + MissingTable("TA_NAME_SEARCH"),
                "UPDATE TA_NAME_SEARCH SET ErrCode = 'E12', Fee = '0000500', Name = '홍길동', "
                "RRNOCHECK = '*************', SR_FLAG = '4', ReceiveDate = '20240305', "
                "ReceiveTime = '143015' WHERE SeqNo = 000123 and SendDate = '20240305'"}));
}

// Names are stored with every whole character, the extended syllables among them; only a lead
// byte whose trail is missing goes.
TEST_F(EnquiryAnswersTest, NameAnswerStoresEveryWholeCharacter) {
  struct Case {
    const char* name;
    std::string field;  // 220/16
    std::string stored;
  };
  // One-byte strings built from the protocol's markers, so they can be concatenated around the
  // CP949 text.
  const std::string so(1, protocol::kShiftOut);
  const std::string si(1, protocol::kShiftIn);
  // The third case has no markers. Its 15 ASCII bytes plus the first byte of a two-byte character
  // fill the 16-byte field exactly, so the trail is cut off and the lone lead byte is dropped. In
  // the fourth case a high byte with no trail precedes the ASCII text, and only KIM is kept.
  const Case cases[] = {
      {"extended syllable first", so + "똠방각하"_cp949 + si, "똠방각하"_cp949},  // 똠 is 8C 63
      {"extended syllables inside", so + "김똠똡"_cp949 + si, "김똠똡"_cp949},
      {"lead byte cut off at the field's end", "ABCDEFGHIJKLMNO" + "가"_cp949.substr(0, 1),
       "ABCDEFGHIJKLMNO"},
      {"lead byte without its trail", so + "\xC8" + "KIM" + si, "KIM"},
  };
  // One row serves all cases. Each answer overwrites its name, so each check reads the value from
  // the latest answer.
  InsertRow("TA_NAME_SEARCH", kToday, 123);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Uses the standard name answer and replaces only the 16-byte name field at 220.
    protocol::Message answer = EnquiryAnswer(Kinds()[2]);
    answer.writeText(220, 16, c.field);

    EXPECT_TRUE(enquiries_.ProcRecv610600(answer));

    EXPECT_EQ(FullRow("TA_NAME_SEARCH", kToday, 123).at("name"), c.stored);
  }
}

// Values the handlers place unquoted into the UPDATE (the message number and the notice counts)
// are checked before any statement runs. A non-digit value makes the handler return false, run
// nothing, leave the table unchanged and log one refusal line naming the field and echoing the
// value. A blank count is echoed as [], so it is trimmed to empty before the check and empty
// counts as not digits.
TEST_F(EnquiryAnswersTest, ValuesWrittenBareMustBeDigits) {
  struct Case {
    const char* name;
    const EnquiryKind* kind;
    std::string seqNo;
    std::vector<Field> change;
    std::string refusal;
  };
  const EnquiryKind& balance = Kinds()[1];
  const EnquiryKind& count = Kinds()[4];
  const Case cases[] = {
      {"message number",
       &balance,
       "12 OR1",
       {},
       "ProcRecv610300 refused, message number is not "
       "digits : [0610300][12 OR1]"},
      {"blank count",
       &count,
       "000123",
       {{128, 6, "      "}},
       "ProcRecv9010990 refused, DepositCnt is not digits : [9010990][000123][]"},
      {"count with a statement",
       &count,
       "000123",
       {{140, 6, "1,2"}},
       "ProcRecv9010990 refused, TaErrCnt is not digits : [9010990][000123][1,2]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_.clear();
    InsertRow(c.kind->table, kToday, 123);
    const std::string before = TableDump(c.kind->table);
    const std::uint64_t statements = StatementsRun();
    protocol::Message message = EnquiryAnswer(*c.kind, c.seqNo);
    // Applied after EnquiryAnswer, so these bytes replace the kind's own body field at the same
    // offset.
    for (const Field& field : c.change) message.writeText(field.offset, field.width, field.value);

    EXPECT_FALSE((enquiries_.*c.kind->handler)(message));

    EXPECT_EQ(StatementsRun(), statements);
    EXPECT_EQ(TableDump(c.kind->table), before);
    EXPECT_EQ(LogLines(), std::vector<std::string>{c.refusal});
  }
}

// Code 0610500 with response '0000' is acknowledged without touching the database or the log.
TEST_F(EnquiryAnswersTest, FailureStatusAnswerOnlySaysHandled) {
  const std::uint64_t statements = StatementsRun();
  EXPECT_TRUE(enquiries_.ProcRecv610500(Answer("0610500", "000001", "0000")));
  EXPECT_EQ(StatementsRun(), statements);
  EXPECT_TRUE(log_.lines().empty());
}

// Bytes 120-129, trimmed, become settings_.gbSmsID and are appended to gbCaption as "[SMS ID :
// ...]" with member true. All blanks clear the id, leave the bare caption and pass false. The
// response code does not matter: 'E999' still sets the id. Each answer makes exactly one callback
// call and logs one line ending in the id.
TEST_F(EnquiryAnswersTest, SmsLoginSetsOrClearsTheSmsIdAndShowsIt) {
  settings_.gbCaption = "KovoServer [ KOVO01 ] ";
  struct Case {
    std::string body;  // bytes 120-129
    std::string response;
    std::string smsId;
    std::string caption;
    bool member;
  };
  const Case cases[] = {
      {"SMS0000001", "0000", "SMS0000001", "KovoServer [ KOVO01 ] [SMS ID : SMS0000001]", true},
      {"  SMS02   ", "E999", "SMS02", "KovoServer [ KOVO01 ] [SMS ID : SMS02]", true},
      {"          ", "0000", "", "KovoServer [ KOVO01 ] ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    log_.clear();
    shown_.clear();
    protocol::Message message = Answer("9919100", "000077", c.response);
    message.writeText(120, 10, c.body);
    message.writeText(130, 10, "AFTERWARDS");  // only the first 10 bytes are the id

    EXPECT_TRUE(enquiries_.ProcRecv9919100(message));

    EXPECT_EQ(settings_.gbSmsID, c.smsId);
    EXPECT_EQ(shown_, (std::vector<std::pair<std::string, bool>>{{c.caption, c.member}}));
    EXPECT_EQ(LogLines(),
              std::vector<std::string>{"SMS 로그인 응답 전문 수신 : 9919100000077 : " + c.smsId});
  }
}

}  // namespace
}  // namespace kovo::handlers
