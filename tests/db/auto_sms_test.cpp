// The automatic SMS on a real database: the payee lookup, the SMS_Trans row and the 0900900
// request it queues, and what happens when a step cannot be done.

#include "server/sms/auto_sms_service.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/text.h"
#include "server/core/busy_flags.h"
#include "tests/support/recording_log.h"
#include "tests/support/test_database.h"

namespace kovo::sms {
namespace {

using handlers::AutoSmsRequest;
using handlers::AutoSmsResult;
using Lines = std::vector<std::string>;

// The payee row stores the account as '11122233344' without these four trailing blanks, yet
// WritesTheRowAndSendsItAtOnce still finds the payee, and both the no-phone log line and the
// failed lookup's statement quote the account with its blanks.
const std::string kAccount = "11122233344    ";  // the message field, trailing blanks and all
// The service builds the SMS text as "[" + config_.Opt + "]" + payee name + "님" + the bank name
// found in allbank + the case text; kText is that text for the fixture's company, 홍길동 and bank 20.
const std::string kCaseText = "계좌에서100,000원정상출금♥감사♥"_cp949;
const std::string kText = "[코보상사]홍길동님우리은행"_cp949 + kCaseText;

class AutoSmsTest : public ::testing::Test {
 protected:
  // Rows written by the service go through database_.Mydb1(), which reaches the same test database
  // that db_ reads; bank 20 must be in allbank because the payee lookup joins daesang with allbank
  // on BankId.
  AutoSmsTest() {
    database_.Mydb1().setSettings(db_.settings());
    database_.Mydb1().connect();
    config_.Opt = "코보상사"_cp949;
    settings_.gbSmsID = "SMSID";
    Exec("INSERT INTO allbank (bankid, bankname) VALUES ('20', " + Quote("우리은행"_cp949) + ")");
  }

  void Exec(const std::string& sql) { db_.connection().exec(sql); }
  std::string Quote(const std::string& value) { return db_.connection().quote(value); }

  // Every payee gets the same account number, so the looping tests clear daesang before each case
  // to leave one payee for the lookup.
  void InsertPayee(const std::string& name, const std::string& bankId, const std::string& tel1,
                   const std::string& tel2, const std::string& tel3) {
    Exec("INSERT INTO daesang (NAME, BANKNO, BANKID, TelNo_1, TelNo_2, TelNo_3) VALUES (" +
         Quote(name) + ", '11122233344', " + Quote(bankId) + ", " + Quote(tel1) + ", " +
         Quote(tel2) + ", " + Quote(tel3) + ")");
  }

  // The request carries the sender id, the account to look up, the sending phone number and the
  // case text; "02-123-4567" reappears as 000021234567, its digits 021234567 zero-filled to 12
  // bytes.
  AutoSmsResult Make() {
    return service_.MakeAutoSms({"KOVO000001", kAccount, "02-123-4567", kCaseText});
  }

  std::vector<std::string> SmsRows() {
    return QueryRows(db_.connection(),
                     "SELECT SendDate, SendTime, Service, SeqNo, SendID, RecvID, FirmID, BankID, "
                     "USERID, SendFlag, ErrCode, Dummy, sr_flag, COMMON_DUMMY, up_gubuncode, "
                     "ReceiveDate, ReceiveTime, TranSeqNo, RecvName, RecvTelNo, SendTelNo, "
                     "ReserveDate, Message FROM sms_trans ORDER BY SeqNo");
  }
  // NoSmsWithoutAPayeeOrAPhoneNumber compares this counter before and after a call to show that a
  // call spends a message number even when nothing is written.
  std::string NumbersUsed() {
    const std::vector<std::string> rows =
        QueryRows(db_.connection(), "SELECT MaxDescNo FROM descalloc");
    return rows.empty() ? "0" : rows.front();
  }
  std::vector<std::string> Queued() const {
    std::vector<std::string> messages;
    for (std::size_t i = 0; i < queue_.size(); ++i) messages.push_back(queue_.at(i).bytes());
    return messages;
  }

  TestDatabase db_;
  // The set clock gives every row and message SendDate 20240305 and SendTime 143015.
  ManualClock clock_{QDateTime(QDate(2024, 3, 5), QTime(14, 30, 15))};
  ScopedClock useClock_{clock_};
  database::ServerDatabase database_;
  RecordingLog log_;
  SendQueue queue_;
  ServerConfig config_;
  SharedSettings settings_;
  // Members are built in declaration order, so db_, database_, log_, queue_, config_ and settings_
  // exist before numbering_, builders_ and service_ receive references to them; clock_ likewise
  // precedes useClock_.
  BusyFlag numberingFlag_;
  numbering::MessageNumbering numbering_{database_.Mydb1(), log_, numberingFlag_};
  builders::RequestBuilders builders_{database_, log_, queue_, config_, settings_};
  AutoSmsService service_{database_, log_, numbering_, builders_, config_};
};

// Payee phone parts 010, 1234 and 5678 become 001012345678, their 11 digits zero-filled to 12
// bytes, in both the row and the message.
TEST_F(AutoSmsTest, WritesTheRowAndSendsItAtOnce) {
  InsertPayee("홍길동"_cp949, "20", "010", "1234", "5678");

  EXPECT_EQ(Make(), AutoSmsResult::kDone);

  EXPECT_EQ(SmsRows(),
            std::vector<std::string>{
                "20240305|143015|QX2|1|KOVO000001|HELP002||00|AUTOSMS|1|||1||0900900|||1|" +
                "홍길동"_cp949 + "|001012345678|000021234567||" + kText});
  // The fields before the text sum to 186 bytes: 126 bytes of header and number, the payee name
  // padded to 16, two phone fields of 15 and 14 blanks. The text then fills 80 bytes, and 34
  // blanks end a 300-byte message, which is why TextBlanksACharacterItsFitsSplit reads substr(186,
  // 80).
  const std::string expected = std::string(12, ' ') + "QX2" + "1" + "KOVO000001" + "HELP002   " +
                               std::string(12, ' ') + std::string(8, ' ') + "00" + "0900900" +
                               "000001" + "20240305" + "143015" + "    " + std::string(31, ' ') +
                               "000001" + "홍길동"_cp949 + std::string(10, ' ') +
                               "001012345678   " + "000021234567   " + std::string(14, ' ') +
                               kText + std::string(80 - kText.size(), ' ') + std::string(34, ' ');
  EXPECT_EQ(Queued(), std::vector<std::string>{expected});
  // Owed to the network for the answer that asked for it: kept until acknowledged.
  EXPECT_EQ(queue_.requestCount(), 0u);
  EXPECT_EQ(queue_.owed().size(), 1u);
  EXPECT_EQ(log_.lines(), (Lines{"Client ---> :0900900:AUTOSMS:1:1:", "SMS Select Raw Count : 1",
                                 "SMS 전송 메시지 : ["_cp949 + kText + "]"}));
}

TEST_F(AutoSmsTest, NoSmsWithoutAPayeeOrAPhoneNumber) {
  struct Case {
    const char* name;
    std::vector<std::string> payee;  // name, bank, three phone parts; empty for none
    AutoSmsResult result;
    Lines log;
  };
  // A bank code missing from allbank leaves the join with no row, so it reports kPayeeNotFound
  // like an absent payee, while a payee with empty phone parts counts as done and only logs.
  const Case cases[] = {
      {"no payee", {}, AutoSmsResult::kPayeeNotFound, {}},
      {"bank code not in allbank",
       {"KIM", "99", "010", "1234", "5678"},
       AutoSmsResult::kPayeeNotFound,
       {}},
      {"no phone number",
       {"KIM", "20", "", "", ""},
       AutoSmsResult::kDone,
       {"AutoSms not sent, the payee has no phone number : [KIM]-[" + kAccount + "]"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Exec("DELETE FROM daesang");
    log_.clear();
    if (!c.payee.empty()) InsertPayee(c.payee[0], c.payee[1], c.payee[2], c.payee[3], c.payee[4]);
    const std::string numbersBefore = NumbersUsed();

    EXPECT_EQ(Make(), c.result);

    // With "0" before the call, "1" must follow: the number is spent even when no payee is found
    // or no phone number exists.
    EXPECT_EQ(NumbersUsed(), std::to_string(std::stoi(numbersBefore) + 1));  // used up anyway
    EXPECT_TRUE(SmsRows().empty());
    EXPECT_TRUE(queue_.empty());
    EXPECT_EQ(log_.lines(), c.log);
  }
}

// Without a message number the SMS waits to be asked again; it is made then, once.
TEST_F(AutoSmsTest, WaitsForAMessageNumber) {
  InsertPayee("KIM", "20", "010", "1234", "5678");
  // With descalloc renamed away no message number can be had, so the call answers kWait and writes
  // nothing; once it is renamed back, the same request yields exactly one row and one message.
  Exec("ALTER TABLE descalloc RENAME TO gone");

  EXPECT_EQ(Make(), AutoSmsResult::kWait);

  EXPECT_TRUE(SmsRows().empty());
  EXPECT_TRUE(queue_.empty());
  Exec("ALTER TABLE gone RENAME TO descalloc");
  EXPECT_EQ(Make(), AutoSmsResult::kDone);
  EXPECT_EQ(SmsRows().size(), 1u);
  EXPECT_EQ(queue_.size(), 1u);
}

TEST_F(AutoSmsTest, ValuesReachTheirColumnsAsGiven) {
  // A single quote and a backslash in the name must reach the row verbatim, so the statement has
  // to quote the value rather than paste it.
  InsertPayee("O'Neil \\", "20", "010", "1234", "5678");

  EXPECT_EQ(Make(), AutoSmsResult::kDone);

  ASSERT_EQ(SmsRows().size(), 1u);
  EXPECT_NE(SmsRows()[0].find("|O'Neil \\|001012345678|"), std::string::npos) << SmsRows()[0];
  ASSERT_EQ(queue_.size(), 1u);
}

// A fit that splits a double-byte character leaves a blank in its place: the row and the
// 0900900 message carry the same bytes, none of them half a character.
TEST_F(AutoSmsTest, TextBlanksACharacterItsFitsSplit) {
  struct Case {
    const char* name;
    std::string company;
    std::string payee;
    std::string caseText;
    std::string text;
  };
  // Twenty-six copies of 가 make 52 CP949 bytes, which together with "X" give the 53 bytes the
  // case's comment counts.
  const std::string hangul26 = [] {
    std::string text;
    for (int i = 0; i < 26; ++i) text += "가"_cp949;
    return text;
  }();
  const Case cases[] = {
      // Byte 14 of the company and byte 10 of the payee are first halves; 똠 is 8C 63.
      {"company and payee cut", "주식회사 한국상사"_cp949, "A똠방각하전"_cp949, kCaseText,
       "[주식회사 한국 ]A똠방각하 님우리은행"_cp949 + kCaseText},
      // 26 bytes before the case text, then 53: byte 80 is the first half of 나.
      {"text cut at 80", "코보상사"_cp949, "홍길동"_cp949, "X" + hangul26 + "나다"_cp949,
       "[코보상사]홍길동님우리은행X"_cp949 + hangul26 + " "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Exec("DELETE FROM daesang");
    Exec("DELETE FROM sms_trans");
    queue_.Clear();
    config_.Opt = c.company;
    InsertPayee(c.payee, "20", "010", "1234", "5678");

    EXPECT_EQ(service_.MakeAutoSms({"KOVO000001", kAccount, "02-123-4567", c.caseText}),
              AutoSmsResult::kDone);

    EXPECT_EQ(QueryRows(db_.connection(), "SELECT Message FROM sms_trans"),
              std::vector<std::string>{c.text});
    ASSERT_EQ(queue_.size(), 1u);
    // The message's text field, bytes 186 to 265, must equal the row's Message blank-padded to 80,
    // so both carry the same cut.
    EXPECT_EQ(queue_.at(0).bytes().substr(186, 80), c.text + std::string(80 - c.text.size(), ' '));
  }
}

TEST_F(AutoSmsTest, FailuresAreLoggedWithTheStatement) {
  InsertPayee("KIM", "20", "010", "1234", "5678");

  // A look-up that fails is no missing payee: its error is the only line.
  Exec("ALTER TABLE daesang CHANGE Telno_3 Telno_x VARCHAR(4)");
  // A failing lookup still returns kDone, not kPayeeNotFound; its one log line holds the whole
  // SELECT and the server's 1054 error.
  EXPECT_EQ(Make(), AutoSmsResult::kDone);
  EXPECT_EQ(log_.lines(), Lines{"GetTelNo Sql Error : [ select a.Name, a.Telno_1, a.Telno_2, "
                                "a.Telno_3, b.BankName from daesang a, allbank b  where "
                                "a.bankno = '" +
                                kAccount +
                                "' and a.BankId = b.BankId] : 1054 Unknown column 'a.Telno_3' "
                                "in 'SELECT'"});
  Exec("ALTER TABLE daesang CHANGE Telno_x Telno_3 VARCHAR(4)");

  log_.clear();
  // Dropping TranSeqNo makes the Sms_Trans INSERT fail after the payee and the number were found;
  // the failure is logged with the whole statement and nothing is queued.
  Exec("ALTER TABLE sms_trans DROP COLUMN TranSeqNo");
  EXPECT_EQ(Make(), AutoSmsResult::kDone);
  ASSERT_EQ(log_.lines().size(), 1u);
  const std::string prefix = "SMS Insert Fail : [KIM]-[001012345678]Sql문장["_cp949 +
                             "INSERT INTO Sms_Trans (   SendDate , SendTime , Service  , SeqNo    "
                             ", SendId   , ";
  EXPECT_EQ(log_.lines()[0].substr(0, prefix.size()), prefix);
  // The values carry number 2 because the first call, whose lookup failed, already spent number 1.
  EXPECT_TRUE(log_.lines()[0].ends_with(
      "VALUES ( '20240305', '143015', 'QX2', 2, 'KOVO000001', 'HELP002', '00', 'AUTOSMS', 1, 2, "
      "'KIM', '001012345678', '000021234567', " +
      Quote("[코보상사]KIM님우리은행"_cp949 + kCaseText) +
      ", '', 1, '0900900', '')] : 1054 Unknown column 'TranSeqNo' in 'INSERT INTO'"));
  EXPECT_TRUE(queue_.empty());
}

}  // namespace
}  // namespace kovo::sms
