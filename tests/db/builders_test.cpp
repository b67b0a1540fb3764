/*
 * Checks RequestBuilders, which turn a send request of code, user, start and end number and send
 * time into 300-byte messages on the send queue. CreatSendData logs the request and refuses
 * unknown codes and non-digit numbers. It then picks the builder for the code, selects today's
 * waiting rows of its table, formats each row, logs and drops messages of another length, and arms
 * the queue once when anything was queued. Build runs one BuilderDefinition directly. The fixture
 * pins the clock at 14:05:09, sets the company name and sender id in ServerConfig, shares
 * SharedSettings with the builders and counts arming signals. Rows go in through the test's own
 * connection, while Com_select on the builders' connection shows whether a call ran any SELECT.
 */
#include "server/builders/request_builders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/text.h"
#include "tests/support/recording_log.h"
#include "tests/support/test_database.h"

namespace kovo::builders {
namespace {

using Row = std::map<std::string, std::string>;
using Lines = std::vector<std::string>;

std::string Blanks(int count) { return std::string(count, ' '); }

// Header bytes 0-57 of every fixture row.
const std::string kHeaderFront =
    Blanks(12) + "QX2" + "1" + "SENDER0001" + "RECVER0002" + Blanks(12) + "FIRM0001";

// A general-transfer row for table GICHE with number seqNo. CFMID equals USERID here; the
// selection tests change CFMID alone to show which column the GICHE builders match.
Row GicheRow(const std::string& seqNo) {
  return {{"SendDate", "20240315"},
          {"SendTime", "093000"},
          {"Service", "QX2"},
          {"SeqNo", seqNo},
          {"SendID", "SENDER0001"},
          {"RecvID", "RECVER0002"},
          {"FirmID", "FIRM0001"},
          {"BankID", "20"},
          {"USERID", "USER01"},
          {"CFMID", "USER01"},
          {"sr_flag", "1"},
          {"COMMON_DUMMY", "COMMON"},
          {"up_gubuncode", "0100100"},
          {"MoBankNo", "11122233344"},
          {"PassWd", "1234"},
          {"Boki", "BK01"},
          {"Gubun", "20"},
          {"Price", "50000"},
          {"TRANS_BankID", "20"},
          {"BankNo", "55566677788"},
          {"Fee", "500"},
          {"CmsCode", "CMS001"},
          {"Name", "홍길동"_cp949},
          {"TaProcNo", "TP0001"},
          {"TaErrFee", "00100"},
          {"TaErrPrice", "00000200"},
          {"TaErrMoney", "000000300"},
          {"Dummy", "DUMMY"}};
}

// A liquor-tax row; the same helper fills CMSJICHE102 and CMSJICHE103, with code as up_gubuncode.
// Its SendTime 080000 and its COMMON_DUMMY never reach the message: those bytes carry the clock's
// 140509 and blanks.
Row LiquorTaxRow(const std::string& seqNo, const std::string& code) {
  return {{"SendDate", "20240315"}, {"SendTime", "080000"},
          {"Service", "QX2"},       {"SeqNo", seqNo},
          {"SendID", "SENDER0001"}, {"RecvID", "RECVER0002"},
          {"FirmID", "FIRM0001"},   {"BankID", "20"},
          {"USERID", "USER01"},     {"CFMID", "OTHER"},
          {"sr_flag", "1"},         {"COMMON_DUMMY", "IGNORED"},
          {"up_gubuncode", code},   {"bankNo", "55566677788"},
          {"PassWd", "1234"},       {"Boki", "BK01"},
          {"Gubun", "10"},          {"Price", "50000"},
          {"TRANS_BankID", "11"},   {"MoBankNo", "11122233344"},
          {"Fee", "500"},           {"CmsCode", "CMS001"},
          {"Name", "홍길동"_cp949}, {"JuminNo", "8001011234567"},
          {"JuFlag", "Y"},          {"JuMoney", "30000"},
          {"nonJuMoney", "20000"},  {"Dummy", "D"}};
}

// A virtual-account totals row for VAS_TRSUM. Its SendTime 235000 also gives way to the clock
// time, and its empty Dummy becomes 64 blanks at the end of the message.
Row VasTrsumRow(const std::string& seqNo) {
  return {{"SendDate", "20240315"},
          {"SendTime", "235000"},
          {"Service", "VAS"},
          {"SeqNo", seqNo},
          {"SendID", "SENDER0001"},
          {"RecvID", "RECVER0002"},
          {"FirmID", "FIRM0001"},
          {"BankID", "20"},
          {"USERID", "BATCH"},
          {"sr_flag", "1"},
          {"COMMON_DUMMY", "VCOMMON"},
          {"up_gubuncode", "300400"},
          {"TransDate", "20240314"},
          {"GiKwanCode", "GK000001"},
          {"Ibgum_Tot_gun", "12"},
          {"Ibgum_tot_money", "1500000"},
          {"Ibgum_cnl_gun", "0"},
          {"Ibgum_cnl_money", "0"},
          {"Chul_tot_gun", "3"},
          {"Chul_tot_money", "90000"},
          {"Chul_cnl_gun", "1"},
          {"Chul_cnl_money", "1000"},
          {"Fee_gun", "15"},
          {"Fee_Money", "123456789012345"},  // wider than its field: the first 13 digits go
          {"Dummy", ""}};
}

// Takes row by value and overwrites or adds each changed column, leaving the caller's row
// untouched.
Row With(Row row, const Row& changes) {
  for (const auto& [column, value] : changes) row[column] = value;
  return row;
}

class BuildersTest : public ::testing::Test {
 protected:
  // config_.Opt is the company name that some messages carry in place of a person's name.
  BuildersTest() {
    database_.Mydb1().setSettings(db_.settings());
    database_.Mydb1().connect();
    config_.Opt = "코보상사"_cp949;
    config_.NorvaID = "NORVA00001";
    QObject::connect(&queue_, &SendQueue::armingRequested, [this] { ++armed_; });
  }

  // Column names are back-quoted and every value goes through quote(), so fixture values with
  // quotes or Korean bytes are stored as given. std::map orders the columns by name, which the
  // statement does not depend on.
  void Insert(const std::string& table, const Row& row) {
    std::string columns, values;
    for (const auto& [column, value] : row) {
      columns += (columns.empty() ? "`" : ", `") + column + "`";
      values += (values.empty() ? "" : ", ") + db_.connection().quote(value);
    }
    db_.connection().exec("INSERT INTO " + table + " (" + columns + ") VALUES (" + values + ")");
  }

  // sendTime defaults to empty. The GICHE builders use it only when both numbers are 0.
  bool Send(const std::string& upcode, const std::string& userId, const std::string& srtNo,
            const std::string& endNo, const std::string& sendTime = "") {
    return builders_.CreatSendData({upcode, userId, srtNo, endNo, sendTime});
  }

  std::vector<std::string> Queued() const {
    std::vector<std::string> messages;
    for (std::size_t i = 0; i < queue_.size(); ++i) messages.push_back(queue_.at(i).bytes());
    return messages;
  }

  // Message numbers of the queued messages, in order.
  std::vector<std::string> QueuedSeqNos() const {
    std::vector<std::string> numbers;
    // Bytes 65-70 hold the six-digit message number.
    for (const std::string& message : Queued()) numbers.push_back(message.substr(65, 6));
    return numbers;
  }

  // SELECTs run so far on the builders' connection.
  std::string SelectsRun() {
    db::Result result = database_.Mydb1().query("SHOW SESSION STATUS LIKE 'Com_select'");
    return result.next() ? result.value("Value") : "";
  }

  // Clears only what a call leaves in memory; inserted rows stay for the next case.
  void Reset() {
    log_.clear();
    queue_.Clear();
    armed_ = 0;
  }

  TestDatabase db_;
  // 14:05:09 appears as 140509 in messages built from the clock and as 14-05-09 in one log line.
  ManualClock clock_{QDateTime(QDate(2024, 3, 15), QTime(14, 5, 9))};
  ScopedClock clockScope_{clock_};
  database::ServerDatabase database_;
  RecordingLog log_;
  SendQueue queue_;
  ServerConfig config_;
  SharedSettings settings_;
  RequestBuilders builders_{database_, log_, queue_, config_, settings_};
  int armed_ = 0;
};

TEST_F(BuildersTest, GeneralTransferMessagesByteForByte) {
  Insert("GICHE", GicheRow("1"));  // "20" at bank "20": BankNo first
  Insert("GICHE", With(GicheRow("2"), {{"BankID", "11"}}));
  Insert("GICHE", With(GicheRow("3"), {{"Gubun", "30"}, {"BankID", "23"}, {"TRANS_BankID", "11"}}));
  Insert("GICHE", With(GicheRow("4"), {{"Gubun", "30"}, {"BankID", "23"}, {"TRANS_BankID", "23"}}));

  EXPECT_TRUE(Send("0100100", "USER01", "1", "4"));

  // The company name, eight bytes in CP949, is framed by bytes 0x0E and 0x0F with six blanks
  // inside, filling the 16-byte name field. The row's own name is padded with ten blanks instead.
  const std::string wrappedCompany = "\x0E" + "코보상사"_cp949 + "      " + "\x0F";
  const std::string ownName = "홍길동"_cp949 + Blanks(10);
  // Bytes 58-119: the code, number 1 padded to 000001, the row's own SendDate and SendTime (not
  // the clock), four blanks, then the 31-byte common field from COMMON_DUMMY.
  const std::string header =
      "0100100"
      "000001"
      "20240315"
      "093000"
      "    "
      "COMMON" +
      Blanks(25);
  // The body starts at byte 120: first account (15), password (8), Boki (6), Gubun (2), Price
  // zero-filled to 13, 14 blanks and TRANS_BankID (2). Then come the second account (15) at byte
  // 180, Fee left-aligned in 9, CmsCode (16) and the name (16) at byte 220. The TaErr fields
  // follow as stored, then Dummy and 31 blanks: 300 bytes in all.
  const std::string first = kHeaderFront + "20" + header + "55566677788    " + "1234    " +
                            "BK01  " + "20" + "0000000050000" + Blanks(14) + "20" +
                            "11122233344    " + "500      " + "CMS001          " + wrappedCompany +
                            "TP0001" + "00100" + "00000200" + "000000300" + "DUMMY" + Blanks(31);
  // Row 3 puts MoBankNo first and uses its own name, because a "30" transfer from bank 23 to bank
  // 11 goes to another bank.
  const std::string third = kHeaderFront + "23" +
                            "0100100"
                            "000003"
                            "20240315"
                            "093000"
                            "    " +
                            "COMMON" + Blanks(25) + "11122233344    " + "1234    " + "BK01  " +
                            "30" + "0000000050000" + Blanks(14) + "11" + "55566677788    " +
                            "500      " + "CMS001          " + ownName + "TP0001" + "00100" +
                            "00000200" + "000000300" + "DUMMY" + Blanks(31);
  const std::vector<std::string> queued = Queued();
  ASSERT_EQ(queued.size(), 4u);
  EXPECT_EQ(queued[0], first);
  EXPECT_EQ(queued[2], third);
  // "20" at another bank: MoBankNo first; a "30" transfer to its own bank: the company name.
  EXPECT_EQ(queued[1].substr(120, 15), "11122233344    ");
  EXPECT_EQ(queued[1].substr(180, 15), "55566677788    ");
  EXPECT_EQ(queued[1].substr(220, 16), wrappedCompany);
  EXPECT_EQ(queued[3].substr(220, 16), wrappedCompany);

  // One count line covers the four rows, and armed_ rises once per call, not once per message.
  EXPECT_EQ(log_.lines(),
            (Lines{"Client ---> :0100100:USER01:1:4:", "CreateGicheData Select Raw Count : [4]"}));
  EXPECT_EQ(armed_, 1);
}

// Collections come from CMSJICHE102 and payments from CMSJICHE103, and both take the clock time
// and a blank common field. A collection puts bankNo first and the row's Name. A payment puts
// MoBankNo first and the company name without the 0x0E/0x0F framing, padded with eight blanks.
TEST_F(BuildersTest, LiquorTaxMessagesByteForByte) {
  Insert("CMSJICHE102", LiquorTaxRow("5", "0102100"));
  Insert("CMSJICHE103", LiquorTaxRow("6", "103100"));  // a short code stays on the left

  EXPECT_TRUE(Send("0102100", "USER01", "5", "5"));
  EXPECT_TRUE(Send("0103100", "USER01", "6", "6"));

  const std::string liquorTax =
      "1234    "
      "BK01  "
      "10"
      "0000000050000" +
      Blanks(14) + "11";
  const std::string tail =
      "500      "
      "CMS001          ";
  // The last 64 bytes: 12 blanks, JuminNo (13), JuFlag (1), JuMoney and nonJuMoney each
  // zero-filled to 13, then Dummy and 11 blanks.
  const std::string juminAndAmounts =
      Blanks(12) + "8001011234567" + "Y" + "0000000030000" + "0000000020000" + "D" + Blanks(11);
  const std::string collection = kHeaderFront + "20" +
                                 "0102100"
                                 "000005"
                                 "20240315"
                                 "140509"
                                 "    " +
                                 Blanks(31) + "55566677788    " + liquorTax + "11122233344    " +
                                 tail + "홍길동"_cp949 + Blanks(10) + juminAndAmounts;
  const std::string payment = kHeaderFront + "20" +
                              "103100 "
                              "000006"
                              "20240315"
                              "140509"
                              "    " +
                              Blanks(31) + "11122233344    " + liquorTax + "55566677788    " +
                              tail + "코보상사"_cp949 + Blanks(8) + juminAndAmounts;
  EXPECT_EQ(Queued(), (std::vector<std::string>{collection, payment}));
  // The two liquor-tax builders word their count lines differently; the collection line repeats
  // the request.
  EXPECT_EQ(
      log_.lines(),
      (Lines{"Client ---> :0102100:USER01:5:5:",
             "CreateJuruSunabData Select Raw Count : 0102100:USER01:5:5==>1",
             "Client ---> :0103100:USER01:6:6:", "CreateJuruIcheData Select Raw Count : [1]"}));
  EXPECT_EQ(armed_, 2);
}

// The builder takes Service from the row and right-aligns the six-character code as " 300400". It
// zero-fills counts to 7 digits and amounts to 13, and cuts Fee_Money to its first 13 digits. A
// request with an empty user still selects the row of user BATCH.
TEST_F(BuildersTest, VirtualAccountTotalsByteForByteForAnyUser) {
  Insert("VAS_TRSUM", VasTrsumRow("9"));

  EXPECT_TRUE(Send("0300400", "", "1", "9"));

  const std::string expected =
      Blanks(12) + "VAS" + "1" + "SENDER0001" + "RECVER0002" + Blanks(12) + "FIRM0001" + "20" +
      " 300400" + "000009" + "20240315" + "140509" + "    " + "VCOMMON" + Blanks(24) + "20240314" +
      "GK000001" + "0000012" + "0000001500000" + "0000000" + "0000000000000" + "0000003" +
      "0000000090000" + "0000001" + "0000000001000" + "0000015" + "1234567890123" + Blanks(64);
  EXPECT_EQ(Queued(), std::vector<std::string>{expected});
  EXPECT_EQ(log_.lines(),
            (Lines{"Client ---> :0300400::1:9:", "CreateVAS_TrsumData Select Row Count : 1"}));

  // No row: no count line, and the no-row line ends with the time of day.
  Reset();
  // Numbers 10 to 20 miss row 9, so the call answers false and nothing is armed.
  EXPECT_FALSE(Send("0300400", "", "10", "20"));
  EXPECT_EQ(log_.lines(), (Lines{"Client ---> :0300400::10:20:",
                                 "CreateVAS_TrsumData No Select Row : 0300400::10:20:14-05-09"}));
  EXPECT_EQ(armed_, 0);
}

TEST_F(BuildersTest, SelectsTodaysWaitingRowsOfTheUser) {
  // Inserted out of order: messages go out by number.
  Insert("GICHE", GicheRow("12"));
  Insert("GICHE", GicheRow("1"));
  Insert("GICHE", With(GicheRow("2"), {{"CFMID", "OTHER"}}));  // USERID is not what counts
  Insert("GICHE", With(GicheRow("3"), {{"SendDate", "20240314"}}));
  Insert("GICHE", With(GicheRow("4"), {{"sr_flag", "2"}}));
  Insert("GICHE", With(GicheRow("5"), {{"sr_flag", "3"}}));
  Insert("GICHE", With(GicheRow("6"), {{"SendTime", "101500"}}));
  Insert("CMSJICHE102", LiquorTaxRow("1", "0102100"));
  Insert("CMSJICHE102",
         With(LiquorTaxRow("2", "0102100"), {{"USERID", "OTHER"}, {"CFMID", "USER01"}}));
  Insert("CMSJICHE102", With(LiquorTaxRow("3", "0102100"), {{"SendDate", "20240314"}}));
  Insert("CMSJICHE102", With(LiquorTaxRow("4", "0102100"), {{"sr_flag", "2"}}));
  Insert("VAS_TRSUM", VasTrsumRow("1"));
  Insert("VAS_TRSUM", With(VasTrsumRow("2"), {{"USERID", "OTHER"}}));
  Insert("VAS_TRSUM", With(VasTrsumRow("3"), {{"SendDate", "20240314"}}));
  Insert("VAS_TRSUM", With(VasTrsumRow("4"), {{"sr_flag", "2"}}));

  struct Case {
    const char* code;
    const char* userId;
    const char* srtNo;
    const char* endNo;
    const char* sendTime;
    std::vector<std::string> sent;
  };
  // GICHE builders match CFMID, liquor-tax builders match USERID, and the VAS builder matches
  // neither: row 2 of VAS_TRSUM, user OTHER, goes out for USER01. Every builder takes only today's
  // rows with sr_flag 1. When start and end are both 0, GICHE rows are chosen by SendTime instead
  // of number, so 0 to 0 with no time selects nothing. "00" to "12" counts as a number range, so
  // SendTime plays no part and row 6 goes out.
  const Case cases[] = {
      {"0100100", "USER01", "1", "10", "", {"000001", "000006"}},
      {"0101100", "USER01", "0", "12", "093000", {"000001", "000006", "000012"}},
      {"0100100", "USER01", "0", "0", "093000", {"000001", "000012"}},
      {"0100100", "USER01", "0", "0", "101500", {"000006"}},
      {"0100100", "USER01", "00", "12", "093000", {"000001", "000006", "000012"}},
      {"0100100", "USER01", "0", "0", "", {}},
      {"0100100", "OTHER", "1", "12", "", {"000002"}},
      {"0102100", "USER01", "1", "9", "", {"000001"}},
      {"0102100", "USER01", "0", "0", "080000", {}},  // numbers only: 0 to 0
      {"0300400", "", "1", "9", "", {"000001", "000002"}},
      {"0300400", "USER01", "2", "2", "", {"000002"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + ":" + c.userId + ":" + c.srtNo + ":" + c.endNo + ":" +
                 c.sendTime);
    Reset();
    EXPECT_EQ(Send(c.code, c.userId, c.srtNo, c.endNo, c.sendTime), !c.sent.empty());
    EXPECT_EQ(QueuedSeqNos(), c.sent);
    EXPECT_EQ(armed_, c.sent.empty() ? 0 : 1);
  }

  Reset();
  // With no row, the GICHE builder logs a zero count and then a no-row line ending with the send
  // time. The payment builder's no-row line has no time field.
  EXPECT_FALSE(Send("0100100", "USER01", "0", "0", "111111"));
  EXPECT_EQ(log_.lines(), (Lines{"Client ---> :0100100:USER01:0:0:111111",
                                 "CreateGicheData Select Raw Count : [0]",
                                 "CreateGicheData No Select Raw : 0100100:USER01:0:0:111111"}));
  Reset();
  EXPECT_FALSE(Send("0103100", "USER01", "1", "9"));
  EXPECT_EQ(log_.lines(),
            (Lines{"Client ---> :0103100:USER01:1:9:", "CreateJuruIcheData Select Raw Count : [0]",
                   "CreateJuruIcheData No Select Raw : 0103100:USER01:1:9"}));
}

// Numbers must be non-empty and all digits: a blank, a sign or SQL text ends the call with the
// number error line before Com_select moves. The user id and send time enter the statement quoted
// and escaped, so each quoted value is compared as plain text and matches no row. The trailing
// backslash checks that the closing quote stays a quote. The final count shows vas_trsum kept its
// row.
TEST_F(BuildersTest, OutsideInputNeverChangesTheStatement) {
  Insert("GICHE", GicheRow("1"));
  Insert("VAS_TRSUM", VasTrsumRow("1"));

  // Message numbers that are not digits are refused before any statement runs.
  struct Refused {
    const char* code;
    const char* srtNo;
    const char* endNo;
  };
  for (const Refused& c : {Refused{"0100100", "1", "9 or 1=1"}, Refused{"0100100", "", "9"},
                           Refused{"0100100", "-1", "9"}, Refused{"0100100", "0", "00 "},
                           Refused{"0300400", "1; DELETE FROM vas_trsum", "9"}}) {
    SCOPED_TRACE(std::string(c.srtNo) + ":" + c.endNo);
    Reset();
    const std::string selectsBefore = SelectsRun();
    EXPECT_FALSE(Send(c.code, "USER01", c.srtNo, c.endNo, "093000"));
    EXPECT_EQ(SelectsRun(), selectsBefore);
    EXPECT_EQ(log_.lines(), (Lines{"Client ---> :" + std::string(c.code) + ":USER01:" + c.srtNo +
                                       ":" + c.endNo + ":093000",
                                   "SEND DATA 전문번호 ERROR : "_cp949 + c.srtNo + ":" + c.endNo}));
  }

  // Quoted values are escaped: they select nothing.
  struct Quoted {
    const char* userId;
    const char* srtNo;
    const char* endNo;
    const char* sendTime;
  };
  // In the third case both numbers are 0, so the quoted send time is the value that reaches the
  // statement.
  for (const Quoted& c :
       {Quoted{"x' or '1'='1", "1", "9", ""}, Quoted{"USER01\\", "1", "9", ""},
        Quoted{"USER01", "0", "0", "093000' or '1'='1"}, Quoted{"USER01' -- ", "1", "9", ""}}) {
    SCOPED_TRACE(std::string(c.userId) + ":" + c.sendTime);
    Reset();
    EXPECT_FALSE(Send("0100100", c.userId, c.srtNo, c.endNo, c.sendTime));
    EXPECT_TRUE(queue_.empty());
    EXPECT_EQ(log_.lines().back(),
              "CreateGicheData No Select Raw : 0100100:" + std::string(c.userId) + ":" + c.srtNo +
                  ":" + c.endNo + ":" + c.sendTime);
  }
  db::Result left = db_.connection().query("SELECT COUNT(*) FROM vas_trsum");
  ASSERT_TRUE(left.next());
  EXPECT_EQ(left.value(0), "1");
}

// JuFlag is widened so that a two-character value can be stored. A five-character GICHE SendTime
// makes that message 299 bytes, so it is logged and skipped while rows 1 and 3 go out. The log
// shows the message's first 120 bytes; here the one-byte shift pulls the first digit of BankNo
// into byte 119.
TEST_F(BuildersTest, MessagesOfAnotherLengthAreLoggedAndSkipped) {
  db_.connection().exec("ALTER TABLE CMSJICHE103 MODIFY JuFlag VARCHAR(2)");
  Insert("GICHE", GicheRow("1"));
  Insert("GICHE", With(GicheRow("2"), {{"SendTime", "09300"}}));
  Insert("GICHE", GicheRow("3"));
  Insert("CMSJICHE103", With(LiquorTaxRow("1", "0103100"), {{"JuFlag", "YN"}}));
  Insert("CMSJICHE103", With(LiquorTaxRow("2", "0103100"), {{"JuFlag", ""}}));

  EXPECT_TRUE(Send("0100100", "USER01", "1", "3"));
  EXPECT_EQ(QueuedSeqNos(), (std::vector<std::string>{"000001", "000003"}));
  const std::string shortHeader = kHeaderFront + "20" +
                                  "0100100"
                                  "000002"
                                  "20240315"
                                  "09300" +
                                  "    "
                                  "COMMON" +
                                  Blanks(25) + "5";  // 120 bytes
  EXPECT_EQ(log_.lines(),
            (Lines{"Client ---> :0100100:USER01:1:3:", "CreateGicheData Select Raw Count : [3]",
                   "읽은 데이타 길이 : 299300바이트가 아니면 보낼수가 없습니다.전문내용 :"_cp949 +
                       shortHeader}));

  Reset();
  // Both payment rows are refused, 301 bytes with "YN" and 299 with an empty flag, yet Send
  // answers true with nothing queued.
  EXPECT_TRUE(Send("0103100", "USER01", "1", "2"));
  EXPECT_TRUE(queue_.empty());
  const auto refusal = [](const std::string& length, const std::string& seqNo) {
    return "읽은 데이타 길이 : "_cp949 + length + "300바이트가 아니면 보낼수가 없습니다."_cp949 +
           "전문내용 :"_cp949 + kHeaderFront + "20" + "0103100" + seqNo + "20240315" + "140509" +
           "    " + Blanks(31);
  };
  EXPECT_EQ(log_.lines(),
            (Lines{"Client ---> :0103100:USER01:1:2:", "CreateJuruIcheData Select Raw Count : [2]",
                   refusal("301", "000001"), refusal("299", "000002")}));
  EXPECT_EQ(armed_, 0);  // nothing queued
}

TEST_F(BuildersTest, RowFailuresFollowTheBuilder) {
  Insert("GICHE", GicheRow("1"));
  Insert("CMSJICHE102", LiquorTaxRow("1", "0102100"));
  Insert("CMSJICHE102", LiquorTaxRow("2", "0102100"));
  Insert("CMSJICHE103", LiquorTaxRow("1", "0103100"));
  Insert("VAS_TRSUM", VasTrsumRow("1"));
  // The columns are dropped after the rows are stored, so reading a row fails inside each builder.
  db_.connection().exec("ALTER TABLE GICHE DROP COLUMN TaProcNo");
  db_.connection().exec("ALTER TABLE CMSJICHE102 DROP COLUMN JuminNo");
  db_.connection().exec("ALTER TABLE CMSJICHE103 DROP COLUMN JuminNo");
  db_.connection().exec("ALTER TABLE VAS_TRSUM DROP COLUMN Fee_Money");

  // General transfers and liquor-tax payments pass the error out.
  EXPECT_THROW(Send("0100100", "USER01", "1", "9"), db::Error);
  EXPECT_THROW(Send("0103100", "USER01", "1", "9"), db::Error);
  EXPECT_EQ(armed_, 0);

  // Liquor-tax collections log each row and go on: the incomplete message (up to the missing
  // column) fails the length test.
  Reset();
  EXPECT_TRUE(Send("0102100", "USER01", "1", "9"));
  EXPECT_TRUE(queue_.empty());
  const Lines lines = log_.lines();
  // The client and count lines come first, then an error line and a length refusal for each row.
  // The length is 248 bytes: the 120-byte header plus 15, 45, 15, 25 and 16, plus the 12 blanks
  // that come before the dropped JuminNo.
  ASSERT_EQ(lines.size(), 6u);
  for (int row : {0, 1}) {
    EXPECT_EQ(lines[2 + 2 * row], "수납이체전문 생성 오류 "_cp949);
    EXPECT_TRUE(lines[3 + 2 * row].starts_with("읽은 데이타 길이 : 248300바이트가"_cp949))
        << text::toUtf8(lines[3 + 2 * row]);
  }

  // Totals stop without a word and answer false.
  Reset();
  EXPECT_FALSE(Send("0300400", "", "1", "9"));
  EXPECT_TRUE(queue_.empty());
  EXPECT_EQ(log_.lines(),
            (Lines{"Client ---> :0300400::1:9:", "CreateVAS_TrsumData Select Row Count : 1"}));
}

// A row the network acknowledged whose update waits for the database still reads '1': it is
// left out, with a line, until the update is written. Only that row of that table and day.
TEST_F(BuildersTest, RowsAcknowledgedWithTheirUpdatePendingAreLeftOut) {
  for (const char* seqNo : {"1", "2", "3"}) Insert("GICHE", GicheRow(seqNo));
  Insert("CMSJICHE102", LiquorTaxRow("1", "0102100"));
  Insert("CMSJICHE102", LiquorTaxRow("2", "0102100"));
  AcknowledgedRows& acknowledged = queue_.acknowledged();
  acknowledged.Add("GICHE", "000002", "20240315");
  acknowledged.Add("GICHE", "000003", "20240314");
  acknowledged.Add("CMSJICHE102", "000001", "20240315");
  struct Case {
    const char* code;
    std::vector<std::string> sent;
  };
  // GICHE row 3 is acknowledged only for 20240314, so today's row 3 still goes out. 0101100 reads
  // the same table and skips the same row.
  const Case cases[] = {
      {"0100100", {"000001", "000003"}},
      {"0101100", {"000001", "000003"}},
      {"0102100", {"000002"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Reset();
    EXPECT_TRUE(Send(c.code, "USER01", "1", "9"));
    EXPECT_EQ(QueuedSeqNos(), c.sent);
  }
  const Lines lines = log_.lines();
  // The skip line shows the number as stored in the row, 1, not as it was added, 000001.
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "Row acknowledged by the network, its update pending, not sent again : "
                      "CMSJICHE102 : 1 : 20240315"),
            lines.end());
  // Removing "2" releases the entry added as "000002", so numbers match without their leading
  // zeros; row 2 goes out again.
  acknowledged.Remove("GICHE", "2", "20240315");
  Reset();
  EXPECT_TRUE(Send("0100100", "USER01", "1", "9"));
  EXPECT_EQ(QueuedSeqNos(), (std::vector<std::string>{"000001", "000002", "000003"}));
}

TEST_F(BuildersTest, CodesWithoutABuilderAreRefused) {
  Insert("GICHE", GicheRow("1"));
  // Codes with an extra character, with letters, or empty get only the code error line; nothing is
  // queued or armed.
  for (const char* code : {"0500100", "ABC", "", "0100100x"}) {
    SCOPED_TRACE(code);
    Reset();
    EXPECT_FALSE(Send(code, "USER01", "1", "9"));
    EXPECT_TRUE(queue_.empty());
    EXPECT_EQ(log_.lines(), (Lines{"Client ---> :" + std::string(code) + ":USER01:1:9:",
                                   "SEND DATA 전문구분코드 ERROR"_cp949}));
    EXPECT_EQ(armed_, 0);
  }
}

// The enquiry, SMS and re-request builders: one fixture row per table, its exact message, its log
// lines, and the rows of that table a request must pass over.
struct EnquiryCase {
  const char* code;
  const char* table;
  Row columns;            // besides the header columns every row has
  std::string code7;      // bytes 58-64
  std::string common;     // bytes 89-119
  std::string body;       // bytes 120-299
  std::string countLine;  // UTF-8 with {n} for the count; "" for none
  std::string noRowPrefix;
};

// 31 bytes: the re-requests keep the first 30 and put "U" in place of the last.
const std::string kRowCommon = "ROWCOMMON-123456789-123456789-Z";

// smsText is "A" plus fifty two-byte characters, 101 bytes in all. The 80-byte message field would
// end halfway through a character, so the expected body keeps 79 bytes and adds a blank.
std::vector<EnquiryCase> EnquiryCases() {
  std::string smsText = "A";
  for (int i = 0; i < 50; ++i) smsText += "가"_cp949;  // byte 80 is the first half of a 가
  // Stored numbers are zero-filled to six digits, so "123" gives 000123. ICHERESULT writes the
  // request code although its row holds 0601100, while ICHERESULT_103 writes its row's 602100
  // left-aligned. The three result enquiries blank the common field, and 0200640 and 0200970 send
  // 30 blanks and U. TA_ICHE_ORDER takes BANK_SEQNO 222, not ORG_SEQNO 111, and logs no count
  // line.
  return {
      {"0600100",
       "ICHERESULT",
       {{"up_gubuncode", "0601100"}, {"ICHE_SendDate", "20240314"}, {"org_seqno", "123"}},
       "0600100",
       Blanks(31),
       "20240314000123" + Blanks(166),
       "CreateIcheResult Select Raw Count : [{n}]",
       "CreateIcheResult No Select Raw : "},
      {"0601100",
       "ICHERESULT_102",
       {{"up_gubuncode", "0601100"}, {"ICHE_SendDate", "20240313"}, {"ORG_SEQNO", "45"}},
       "0601100",
       Blanks(31),
       "20240313000045" + Blanks(166),
       "Select Raw Count(주류수납이체) : [{n}]",
       "No Select Raw : "},
      {"0602100",
       "ICHERESULT_103",
       {{"up_gubuncode", "602100"}, {"ICHE_SendDate", "20240312"}, {"ORG_SEQNO", "6"}},
       "602100 ",
       Blanks(31),
       "20240312000006" + Blanks(166),
       "Select Raw Count (주류지급이체처리결과조회) : [{n}]",
       "No Select Raw : "},
      {"0600300",
       "AMT_SEARCH",
       {{"BankNo", "1002003004005"}},
       "0600300",
       kRowCommon.substr(0, 31),
       "1002003004005  " + Blanks(165),
       "Select Raw Count : {n}",
       "No Select Raw : "},
      {"0600600",
       "TA_NAME_SEARCH",
       {{"MoBankNo", "11122233344"},
        {"MoPassWd", "1234"},
        {"MoBoki", "BK"},
        {"Price", "999"},
        {"TRANS_BankID", "11"},
        {"BankNo", "55566677788"},
        {"RRNoCheck", "8001011234567"}},
       "0600600",
       kRowCommon.substr(0, 31),
       "11122233344    "
       "1234    "
       "BK    "
       "  "
       "0000000000001" +
           Blanks(14) + "11" + "55566677788    " + Blanks(47) + "8001011234567" + Blanks(45),
       "Select Raw Count : {n}",
       "No Select Raw : "},
      {"0700100",
       "TRSUM",
       {{"MoBankNo", "MO1234"}, {"TotalCnt", "5"}},
       "0700100",
       kRowCommon.substr(0, 31),
       "MO1234" + Blanks(9) + Blanks(165),
       "Select Raw Count : {n}",
       "No Select Raw : "},
      {"0900900",
       "SMS_Trans",
       {{"TranSeqNo", "7"},
        {"RecvName", "홍길동"_cp949},
        {"RecvTelNo", "001012345678"},
        {"SendTelNo", "000212345678"},
        {"Message", smsText},
        {"Dummy", "DUMMYSMS"}},
       "0900900",
       kRowCommon.substr(0, 31),
       "000007" + "홍길동"_cp949 + Blanks(10) + "001012345678   " + "000212345678   " + Blanks(14) +
           smsText.substr(0, 79) + " " + "DUMMYSMS" + Blanks(26),
       "SMS Select Raw Count : {n}",
       "SMS No Select Raw : "},
      {"9000990",
       "TCOUNT_SEARCH",
       {{"SearchDate", "20240314"}},
       "9000990",
       kRowCommon.substr(0, 31),
       "20240314" + Blanks(172),
       "Select Raw Count : {n}",
       "No Select Raw : "},
      {"0400640",
       "TA_ICHE_ORDER",
       {{"TA_ICHE_SendDate", "20240311"}, {"ORG_SEQNO", "111"}, {"BANK_SEQNO", "222"}},
       "0400640",
       kRowCommon.substr(0, 30) + "U",
       "20240311000222" + Blanks(166),
       "",
       "No Select Raw : "},
      {"0200640",
       "DEPOSIT_ORDER",
       {{"DEPOSIT_SendDate", "20240310"}, {"ORG_SEQNO", "333"}},
       "0200640",
       Blanks(30) + "U",
       "20240310000333" + Blanks(166),
       "Select Raw Count : {n}",
       "No Select Raw : "},
      {"0200970",
       "V_DEPOSIT_ORDER",
       {{"Deposit_SendDate", "20240309"}, {"Org_SeqNo", "44"}},
       "0200970",
       Blanks(30) + "U",
       "20240309000044" + Blanks(166),
       "Select Raw Count : {n}",
       "No Select Raw : "},
      {"0200650",
       "DRAFT_ORDER",
       {{"UP_GUBUNCODE", "0200650"}, {"DRAFT_SENDDATE", "20240308"}, {"ORG_SEQNO", "5"}},
       "0200650",
       kRowCommon.substr(0, 30) + "U",
       "20240308000005" + Blanks(166),
       "Select Raw Count : {n}",
       "No Select Raw : "},
  };
}

// The header columns every builder selects on (today's date, USER01 and sr_flag 1), with the
// case's columns laid over them.
Row EnquiryRow(const EnquiryCase& c, const std::string& seqNo) {
  Row row = {{"SendDate", "20240315"},    {"SendTime", "093000"},
             {"Service", "QX2"},          {"SeqNo", seqNo},
             {"SendID", "SENDER0001"},    {"RecvID", "RECVER0002"},
             {"FirmID", "FIRM0001"},      {"BankID", "20"},
             {"USERID", "USER01"},        {"sr_flag", "1"},
             {"COMMON_DUMMY", kRowCommon}};
  for (const auto& [column, value] : c.columns) row[column] = value;
  return row;
}

// Replaces the first {n} with the count and encodes the line the way the log holds it. The pattern
// must contain {n}; otherwise replace throws std::out_of_range.
std::string CountLine(const std::string& pattern, int count) {
  std::string line = pattern;
  line.replace(line.find("{n}"), 3, std::to_string(count));
  return text::toCp949(line);
}

// Each table gets row 7 to send and rows 8 to 10, each failing one condition. Numbers 1 to 20 send
// only row 7, whose number 000007 and the clock time fill the header. Numbers 11 to 20 find
// nothing, so any count line shows 0 and the no-row line follows, without a send-time field.
TEST_F(BuildersTest, EnquirySmsAndReRequestMessagesByteForByte) {
  // Without an SMS id the SMS case is refused before selecting, as the next test shows.
  settings_.gbSmsID = "SMSID";
  for (const EnquiryCase& c : EnquiryCases()) {
    SCOPED_TRACE(c.code);
    Insert(c.table, EnquiryRow(c, "7"));
    // Rows the request passes over: another user's, yesterday's, one already sent.
    Insert(c.table, With(EnquiryRow(c, "8"), {{"USERID", "OTHER"}}));
    Insert(c.table, With(EnquiryRow(c, "9"), {{"SendDate", "20240314"}}));
    Insert(c.table, With(EnquiryRow(c, "10"), {{"sr_flag", "2"}}));
    Reset();

    EXPECT_TRUE(Send(c.code, "USER01", "1", "20"));

    const std::string expected = kHeaderFront + "20" + c.code7 + "000007" + "20240315" + "140509" +
                                 "    " + c.common + c.body;
    // Checks the fixture itself: a case whose bytes are not 300 long fails here, before the
    // comparison.
    ASSERT_EQ(expected.size(), 300u);
    EXPECT_EQ(Queued(), std::vector<std::string>{expected});
    Lines lines = {"Client ---> :" + std::string(c.code) + ":USER01:1:20:"};
    if (!c.countLine.empty()) lines.push_back(CountLine(c.countLine, 1));
    if (std::string(c.table) == "SMS_Trans") {
      // The whole stored text is logged, also the part that did not fit.
      lines.push_back("SMS 전송 메시지 : ["_cp949 + c.columns.at("Message") + "]");
    }
    EXPECT_EQ(log_.lines(), lines);
    EXPECT_EQ(armed_, 1);

    Reset();
    EXPECT_FALSE(Send(c.code, "USER01", "11", "20"));
    lines = {"Client ---> :" + std::string(c.code) + ":USER01:11:20:"};
    if (!c.countLine.empty()) lines.push_back(CountLine(c.countLine, 0));
    lines.push_back(text::toCp949(c.noRowPrefix) + c.code + ":USER01:11:20");
    EXPECT_EQ(log_.lines(), lines);
    EXPECT_TRUE(queue_.empty());
    EXPECT_EQ(armed_, 0);
  }
}

TEST_F(BuildersTest, SmsRequestsNeedTheSmsId) {
  EnquiryCase sms;
  for (const EnquiryCase& c : EnquiryCases()) {
    // Copies the SMS case out of the list.
    if (std::string(c.code) == "0900900") sms = c;
  }
  Insert("SMS_Trans", EnquiryRow(sms, "7"));
  const std::string selectsBefore = SelectsRun();

  // The SMS id is still empty, so the request is refused with its own line and Com_select does not
  // move.
  EXPECT_FALSE(Send("0900900", "USER01", "7", "7"));

  EXPECT_EQ(SelectsRun(), selectsBefore);
  EXPECT_TRUE(queue_.empty());
  EXPECT_EQ(log_.lines(), (Lines{"Client ---> :0900900:USER01:7:7:",
                                 "SMS 사용업체가 아닙니다. SMS를 보낼수 없습니다."_cp949}));
}

// A builder that needs a shared setting and logs every row, as the SMS request does.
constexpr protocol::MessageField kBlankMessage[] = {{"", 0, 300, protocol::FieldKind::kFixed}};
// requiredSetting points at the SharedSettings member that must be set before any statement runs,
// and refusalLine is logged when it is empty. rowLine is logged once per row, with {row:Message}
// filled from that row's column.
constexpr BuilderDefinition kSettingAndRowLineBuilder{
    .name = "SettingAndRowLine",
    .table = "SMS_TRANS",
    .rangeStatement =
        "SELECT * FROM SMS_Trans WHERE userid = '{userId}' and SeqNo >= {SrtNo} and "
        "SeqNo <= {EndNo} AND SendDate = '{today}' ORDER BY seqno",
    .noRowLine = "No Select Raw : {upcode}",
    .layout = kBlankMessage,
    .rowLine = "전송 메시지 : [{row:Message}]",
    .requiredSetting = &SharedSettings::gbSmsID,
    .refusalLine = "SMS 사용업체가 아닙니다.",
};
// IsWellFormed is evaluated at compile time, so a malformed definition stops the build.
static_assert(IsWellFormed(kSettingAndRowLineBuilder));

// Build is called directly, so no client line is logged. Without gbSmsID the refusal is the only
// line and no SELECT runs. With it, the row goes out as 300 blanks and its Message appears inside
// the row line.
TEST_F(BuildersTest, RequiredSettingAndRowLines) {
  Insert("SMS_Trans", {{"SendDate", "20240315"},
                       {"SeqNo", "1"},
                       {"USERID", "USER01"},
                       {"Message", "잔액 부족"_cp949}});
  const SendRequest request{"0900900", "USER01", "1", "1", ""};

  const std::string selectsBefore = SelectsRun();
  EXPECT_FALSE(builders_.Build(kSettingAndRowLineBuilder, request));
  EXPECT_EQ(SelectsRun(), selectsBefore);
  EXPECT_EQ(log_.lines(), Lines{"SMS 사용업체가 아닙니다."_cp949});

  Reset();
  settings_.gbSmsID = "SMSID";
  EXPECT_TRUE(builders_.Build(kSettingAndRowLineBuilder, request));
  EXPECT_EQ(Queued(), std::vector<std::string>{Blanks(300)});
  EXPECT_EQ(log_.lines(), Lines{"전송 메시지 : ["_cp949 + "잔액 부족"_cp949 + "]"});
}

}  // namespace
}  // namespace kovo::builders
