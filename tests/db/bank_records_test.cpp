/*
 * Checks how bank records are loaded from the bank table into a BankList, how UpdateBankOpenStat
 * records a bank's opening in STARTCMS and queues previous-day re-request messages, and how
 * ResetBankDay starts a new day. The fixture connects ServerDatabase to a test database, pins the
 * clock at 2024-03-15 10:20:30, counts the send queue's armingRequested signals and builds
 * BankServices from the database, log, queue, config and message numbering. Each test seeds tables
 * with SQL and fills banks_ through LoadBankList or Add. Only then does it call the update or the
 * reset, since both are handed the records already in banks_. Results are read back from the
 * records, the 300-byte queued messages, the STARTCMS and descalloc rows and the recorded log
 * lines.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/text.h"
#include "server/banks/bank_list.h"
#include "server/banks/bank_services.h"
#include "server/banks/load_bank_list.h"
#include "server/banks/reset_bank_day.h"
#include "server/banks/update_bank_open_stat.h"
#include "tests/support/recording_log.h"
#include "tests/support/test_database.h"

namespace kovo::banks {
namespace {

// The fixture copies this sender id into config_.NorvaID. It appears in bytes 16-25 of every
// re-request and as SENDID of the STARTCMS rows the code writes.
constexpr const char* kNorvaId = "NORVA00001";

// Pads text on the right with blanks up to width. The callers pass values no longer than the
// width: Padded("RCV20", 10) gives "RCV20" followed by five blanks.
std::string Padded(const std::string& text, std::size_t width) {
  return text + std::string(width - text.size(), ' ');
}

// A previous-day re-request as the network expects it, written out field by field.
std::string ReRequest(const std::string& bank, const std::string& firm, const std::string& recv,
                      const std::string& code, const std::string& seqNo,
                      const std::string& beforeDay, const std::string& nextNo) {
  // The fields land at fixed offsets of a 300-byte message: firm at 48-55, bank at 56-57, code at
  // 58-64, message number at 65-70, and the clock's date and time at 71-84. The previous day sits
  // at 120-127 and the first notice number asked for at 128-133. The other tests read these
  // offsets directly.
  return std::string(12, ' ') + "QX2" + "1" + Padded(kNorvaId, 10) + Padded(recv, 10) +
         std::string(12, ' ') + Padded(firm, 8) + bank + code + seqNo + "20240315" + "102030" +
         std::string(4, ' ') + std::string(30, ' ') + "B" + beforeDay + nextNo +
         std::string(166, ' ');
}

// An answer naming bank and firm, with response code 0000. The new state and the second flag are
// passed to UpdateBankOpenStat separately.
protocol::Message OpenMessage(const std::string& bank, const std::string& firm) {
  protocol::Message message;
  message.setBankId(bank);
  message.setFirmId(firm);
  message.setResponseCode("0000");
  return message;
}

class BankRecordsTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so clock_ exists before useClock_ and db_ exists
  // before database_ takes its settings. The code under test then sees 10:20:30 on 2024-03-15,
  // which shows up as 20240315 and 102030. numbering_ and services_ are built from the members
  // above them before this body connects Mydb1.
  BankRecordsTest() : clock_(QDateTime(QDate(2024, 3, 15), QTime(10, 20, 30))), useClock_(clock_) {
    database_.Mydb1().setSettings(db_.settings());
    database_.Mydb1().connect();
    config_.NorvaID = kNorvaId;
    // armed_ counts armingRequested emissions. The tests expect one per call that queued messages,
    // however many it queued.
    QObject::connect(&queue_, &SendQueue::armingRequested, [this] { ++armed_; });
  }

  // Runs each statement in order on the test's own connection, not on database_'s.
  void Exec(const std::vector<std::string>& statements) {
    for (const std::string& sql : statements) db_.connection().exec(sql);
  }
  // Each result row comes back as one string with its columns joined by '|', as the expectations
  // show.
  std::vector<std::string> Rows(const std::string& sql) { return QueryRows(db_.connection(), sql); }
  void AddBank(const std::string& bank, const std::string& firm, const std::string& recv,
               const std::string& kind) {
    // Bank, kind and receiver are spliced in as given, so callers pass plain values. The firm id
    // goes through quote() because one fixture firm contains an apostrophe. BankName becomes "B"
    // plus the bank code, which the load test checks.
    Exec({"insert into bank (BANKID, BankName, FIRMID, TR_GUBUNCODE, RECVID) values ('" + bank +
          "', 'B" + bank + "', " + db_.connection().quote(firm) + ", '" + kind + "', '" + recv +
          "')"});
  }
  // Records of one bank come in no fixed order among themselves, so tests find them by firm.
  TConfig& Record(const std::string& bank, const std::string& firm) {
    // Returns the first record matching both codes, by reference, so a test can read states that
    // change later. Throwing makes an absent record fail the test instead of reading past the
    // list.
    for (TConfig& record : banks_.records()) {
      if (record.BankID == bank && record.FirmID == firm) return record;
    }
    throw std::runtime_error("no record " + bank + "/" + firm);
  }
  // Bytes of every queued message, in queue order.
  std::vector<std::string> Queued() {
    std::vector<std::string> messages;
    for (std::size_t i = 0; i < queue_.size(); ++i) messages.push_back(queue_.at(i).bytes());
    return messages;
  }

  TestDatabase db_;
  ManualClock clock_;
  ScopedClock useClock_;
  database::ServerDatabase database_;
  RecordingLog log_;
  SendQueue queue_;
  ServerConfig config_;
  BusyFlag flag_;
  // Hands out message numbers. The opening test seeds descalloc with 6, so the first re-request
  // gets 000007 and four of them leave maxdescno at 10.
  numbering::MessageNumbering numbering_{database_.Mydb1(), log_, flag_};
  BankServices services_{database_, log_, queue_, config_, numbering_};
  BankList banks_;
  int armed_ = 0;
};

// The counters are the bank's: the notice handlers find its first record by bank code alone.
TEST_F(BankRecordsTest, LoadsOneRecordPerDistinctRowWithTheBanksFourCounters) {
  AddBank("20", "FIRM01", "RCV20", "N");
  AddBank("20", "FIRM01", "RCV20", "N");  // the same row twice: one record
  AddBank("20", "O'NEIL", "RCV20", "N");  // a second firm id: a record of its own
  AddBank("04", "F04", "RCV04", "Y");
  AddBank("11", "F11", "RCV11", "YY");
  Exec(
      {"insert into deposit (BANKID, FIRMID, DEPOSIT_SENDDATE, ORG_SEQNO) values "
       "('20', 'FIRM01', '20240315', '000007'), ('20', 'FIRM01', '20240315', '000012'), "
       "('20', 'FIRM01', '20240314', '000090'), ('20', 'O''NEIL', '20240315', '000003')",
       "insert into v_deposit (BANKID, DEPOSIT_SENDDATE, ORG_SEQNO) values "
       "('04', '20240315', '000031'), ('04', '20240314', '000099')",
       "insert into draft (BANKID, DRAFT_SENDDATE, ORG_SEQNO) values ('04', '20240315', '000002')",
       "insert into ta_iche_err (BANKID, ERR_SENDDATE, BANK_SEQNO, ORG_SEQNO) values "
       "('11', '20240315', '000009', '000500')"});

  LoadBankList(database_, log_, banks_);

  struct Expected {
    std::string bank, firm, service;
    int deposit, vDeposit, draft, taErr;
  };
  // Kind "Y" on bank 04 gave service VAS, while kinds "N" and "YY" gave QX2. Every loaded record
  // starts closed, 'N'.
  const std::vector<Expected> expected = {
      {"04", "F04", "VAS", 0, 31, 2, 0},
      {"11", "F11", "QX2", 0, 0, 0, 9},
      {"20", "FIRM01", "QX2", 12, 0, 0, 0},
      {"20", "O'NEIL", "QX2", 12, 0, 0, 0},
  };
  ASSERT_EQ(banks_.size(), expected.size());
  // List order follows the bank code: 04, 11, 20, 20.
  EXPECT_EQ(banks_.at(0).BankID + banks_.at(1).BankID + banks_.at(2).BankID + banks_.at(3).BankID,
            "04112020");
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    const TConfig& bank = Record(expected[i].bank, expected[i].firm);
    EXPECT_EQ(bank.Service, expected[i].service);
    EXPECT_EQ(bank.DepositMaxNo, expected[i].deposit);
    EXPECT_EQ(bank.VDepositMaxNo, expected[i].vDeposit);
    EXPECT_EQ(bank.DraftMaxNo, expected[i].draft);
    EXPECT_EQ(bank.TaErrMaxNo, expected[i].taErr);
    EXPECT_EQ(bank.OpenStat, 'N');
    EXPECT_EQ(bank.BankName, "B" + expected[i].bank);
  }
  EXPECT_EQ(banks_.at(0).RecvID, "RCV04");
  std::vector<std::string> lines = log_.lines();
  // The lines are sorted because the two bank-20 records load in no fixed order. Only these two
  // log a line, each showing the bank's deposit counter of 12.
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "은행 코드 : [20] 업체코드 : [FIRM01] 현재 최대통지번호 : [12]"_cp949,
                       "은행 코드 : [20] 업체코드 : [O'NEIL] 현재 최대통지번호 : [12]"_cp949}));
  // FindBank returns the first bank-20 record in list order, index 2. It matches the whole code,
  // so "2" finds nothing.
  EXPECT_EQ(banks_.FindBank("20"), &banks_.at(2));
  EXPECT_EQ(banks_.FindBank("2"), nullptr);
}

// The previous business day is this bank's latest STARTCMS date before today: 20240313, taken from
// another firm's row. 20240301 is older, and 20240314 belongs to bank 21. Each kind asks from that
// day's highest number plus one. Deposits up to 41 give 000042, no v_deposit rows give 000001,
// draft 3 gives 000004, and ta_iche_err's BANK_SEQNO 100 gives 000101.
TEST_F(BankRecordsTest, OpeningAsksForThePreviousBusinessDaysNotices) {
  AddBank("20", "FIRM01", "RCV20", "N");
  AddBank("20", "O'NEIL", "RCV20", "N");
  Exec({
      "insert into startcms (BANKID, FIRMID, RECEIVEDATE, OPENSTAT) values "
      "('20', 'OTHER', '20240301', 'Y'), ('20', 'OTHER', '20240313', 'N'), "
      "('21', 'F21', '20240314', 'Y')",
      // Notices of the previous business day (20240313) and of other days and banks.
      "insert into deposit (BANKID, DEPOSIT_SENDDATE, ORG_SEQNO) values "
      "('20', '20240313', '000041'), ('20', '20240313', '000009'), "
      "('20', '20240301', '000099'), ('21', '20240313', '000500')",
      "insert into draft (BANKID, DRAFT_SENDDATE, ORG_SEQNO) values ('20', '20240313', '000003')",
      "insert into ta_iche_err (BANKID, ERR_SENDDATE, BANK_SEQNO, ORG_SEQNO) values "
      "('20', '20240313', '000100', '000001')",
      "insert into descalloc values (6, '20240315')",
  });
  LoadBankList(database_, log_, banks_);

  TConfig& firm01 = Record("20", "FIRM01");
  TConfig& oneil = Record("20", "O'NEIL");

  // Only the FIRM01 record changes; the apostrophe-firm record of the same bank stays 'N'.
  UpdateBankOpenStat(services_, banks_, OpenMessage("20", "FIRM01"), 'Y', '0');

  EXPECT_EQ(firm01.OpenStat, 'Y');
  EXPECT_EQ(oneil.OpenStat, 'N');
  // Message numbers 000007 to 000010 continue from descalloc's 6, in the order deposit, v-deposit,
  // draft, ta-error.
  const std::vector<std::string> expected = {
      ReRequest("20", "FIRM01", "RCV20", "0200640", "000007", "20240313", "000042"),
      ReRequest("20", "FIRM01", "RCV20", "0200970", "000008", "20240313", "000001"),
      ReRequest("20", "FIRM01", "RCV20", "0200650", "000009", "20240313", "000004"),
      ReRequest("20", "FIRM01", "RCV20", "0400640", "000010", "20240313", "000101"),
  };
  EXPECT_EQ(Queued(), expected);
  EXPECT_EQ(armed_, 1);
  // Today's STARTCMS row carries the sender id, the bank's RECVID and the clock time.
  EXPECT_EQ(Rows("select BANKID, FIRMID, SENDID, RECVID, RECEIVETIME, OPENSTAT from startcms "
                 "where RECEIVEDATE = '20240315'"),
            std::vector<std::string>{"20|FIRM01|NORVA00001|RCV20|102030|Y"});

  // Already open: nothing is written or sent.
  UpdateBankOpenStat(services_, banks_, OpenMessage("20", "FIRM01"), 'Y', '1');
  EXPECT_EQ(queue_.size(), 4u);
  // maxdescno is still 10, so no message number was taken.
  EXPECT_EQ(Rows("select maxdescno from descalloc"), std::vector<std::string>{"10"});

  // Closed, then open again later in the day: today's row is updated and the re-requests go
  // out again with fresh numbers. The firm id of the message may carry blanks.
  UpdateBankOpenStat(services_, banks_, OpenMessage("20", "FIRM01"), 'N', '0');
  EXPECT_EQ(firm01.OpenStat, 'N');
  // The extra minute moves RECEIVETIME from 102030 to 102130. The single row that results shows
  // the existing row was updated, not a second one inserted.
  clock_.advanceSeconds(60);
  UpdateBankOpenStat(services_, banks_, OpenMessage("20", " FIRM01"), 'Y', '0');
  EXPECT_EQ(firm01.OpenStat, 'Y');
  ASSERT_EQ(queue_.size(), 8u);
  // The first message of the reopening, queue index 4, takes number 000011, after the four earlier
  // ones.
  EXPECT_EQ(queue_.at(4).bytes().substr(65, 6), "000011");
  EXPECT_EQ(Rows("select RECEIVETIME, OPENSTAT from startcms where RECEIVEDATE = '20240315'"),
            std::vector<std::string>{"102130|Y"});

  // The second firm, whose id needs escaping.
  UpdateBankOpenStat(services_, banks_, OpenMessage("20", "O'NEIL"), 'Y', '0');
  EXPECT_EQ(oneil.OpenStat, 'Y');
  EXPECT_EQ(queue_.size(), 12u);
  // The firm field at bytes 48-55 holds the id with its apostrophe, padded to eight.
  EXPECT_EQ(queue_.at(8).bytes().substr(48, 8), "O'NEIL  ");
  EXPECT_TRUE(log_.lines().empty());
}

// With an earlier STARTCMS row the bank gets four re-requests even though no notice rows exist.
// With no earlier row it is opening for the first time and gets none. Beyond that, the bank code
// and kind decide, as the cases below pin.
TEST_F(BankRecordsTest, WhoGetsPreviousDayReRequests) {
  struct Case {
    const char* bank;
    const char* kind;      // tr_gubuncode
    bool earlierDay;       // a STARTCMS row before today
    std::size_t expected;  // re-requests queued
  };
  const Case cases[] = {
      {"20", "N", true, 4}, {"20", "N", false, 0},  // opened for the first time
      {"21", "Y", true, 4}, {"04", "Y", true, 0},  {"11", "Y", true, 0},
      {"26", "Y", true, 0}, {"26", "N", true, 4},  // 26 is skipped only as a "VAS" bank
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.bank) + " " + c.kind + (c.earlierDay ? " earlier" : " first"));
    // Every case starts from empty bank and STARTCMS tables and an empty list and queue, so it
    // sees only its own bank.
    Exec({"delete from bank", "delete from startcms"});
    banks_.Clear();
    queue_.Clear();
    AddBank(c.bank, "F1", "R1", c.kind);
    if (c.earlierDay) {
      // A row dated 20240314, the day before the clock's date, makes the opening follow an earlier
      // day.
      Exec({std::string("insert into startcms (BANKID, FIRMID, RECEIVEDATE, OPENSTAT) values ('") +
            c.bank + "', 'F1', '20240314', 'N')"});
    }
    LoadBankList(database_, log_, banks_);

    UpdateBankOpenStat(services_, banks_, OpenMessage(c.bank, "F1"), 'Y', '0');

    EXPECT_EQ(banks_.at(0).OpenStat, 'Y');
    EXPECT_EQ(queue_.size(), c.expected);
    EXPECT_EQ(Rows("select OPENSTAT from startcms where RECEIVEDATE = '20240315'"),
              std::vector<std::string>{"Y"});
  }
}

// A day whose notices of a kind ended at the last six-digit number has nothing after it to ask
// for: a seventh digit would be cut off and ask again for notice 100000.
TEST_F(BankRecordsTest, APreviousDayEndingAtTheLastNumberIsNotAskedPast) {
  AddBank("20", "F1", "R1", "N");
  Exec(
      {"insert into startcms (BANKID, FIRMID, RECEIVEDATE, OPENSTAT) values "
       "('20', 'F1', '20240314', 'N')",
       "insert into deposit (BANKID, DEPOSIT_SENDDATE, ORG_SEQNO) values "
       "('20', '20240314', '999999')"});
  LoadBankList(database_, log_, banks_);

  UpdateBankOpenStat(services_, banks_, OpenMessage("20", "F1"), 'Y', '0');

  std::vector<std::string> kinds;
  for (const std::string& message : Queued()) {
    // Pairs the code at bytes 58-64 with the first number asked for at bytes 128-133.
    kinds.push_back(message.substr(58, 7) + ":" + message.substr(128, 6));
  }
  // The deposit kind is absent. The other three kinds have no rows that day and ask from 000001.
  EXPECT_EQ(kinds,
            (std::vector<std::string>{"0200970:000001", "0200650:000001", "0400640:000001"}));
  EXPECT_EQ(log_.lines(),
            std::vector<std::string>{"Previous-day notice re-request 0200640 of bank 20 not sent: "
                                     "20240314 ends at notice number 999999"});
}

// F31 loads as two records because its two rows differ in RECVID. A failure 'E' and a close each
// reach only the first record with matching bank and firm, and a bank code with no record changes
// nothing. None of these calls writes STARTCMS or queues a message.
TEST_F(BankRecordsTest, FailureAndCloseChangeOnlyTheFirstMatchingRecord) {
  AddBank("31", "F31", "R1", "N");
  AddBank("31", "F31", "R2", "N");  // the same bank and firm id listed twice
  AddBank("31", "G31", "R1", "N");
  LoadBankList(database_, log_, banks_);
  ASSERT_EQ(banks_.size(), 3u);
  // Every record is set open first, so each later change stands out in the state string.
  for (TConfig& bank : banks_.records()) bank.OpenStat = 'Y';
  // The states of the two F31 records in list order, then of G31.
  auto states = [&] {
    std::string f31;
    for (const TConfig& bank : banks_.records()) {
      if (bank.FirmID == "F31") f31 += bank.OpenStat;
    }
    return f31 + Record("31", "G31").OpenStat;
  };

  UpdateBankOpenStat(services_, banks_, OpenMessage("31", "F31"), 'E', '0');
  EXPECT_EQ(states(), "EYY");
  UpdateBankOpenStat(services_, banks_, OpenMessage("31", "G31"), 'N', '0');
  EXPECT_EQ(states(), "EYN");
  UpdateBankOpenStat(services_, banks_, OpenMessage("32", "F31"), 'N', '0');
  EXPECT_EQ(states(), "EYN");
  EXPECT_TRUE(Rows("select * from startcms").empty());
  EXPECT_TRUE(queue_.empty());
}

// A virtual-account bank's STARTCMS row is left alone, but its counters start the new day too:
// kept from the day before, they would hide the new day's first missing notices.
TEST_F(BankRecordsTest, DayResetLeavesVirtualAccountOpenStateButReloadsEveryCounter) {
  // Records are added directly rather than loaded. List order is therefore the order of the add
  // calls (20, 21, 04), and every counter starts at 55, which the reset must replace.
  auto add = [&](const char* bank, const char* firm, const char* service, char openStat) {
    TConfig record;
    record.BankID = bank;
    record.FirmID = firm;
    record.RecvID = std::string("R") + bank;
    record.Service = service;
    record.OpenStat = openStat;
    record.DepositMaxNo = record.VDepositMaxNo = record.DraftMaxNo = record.TaErrMaxNo = 55;
    banks_.Add(record);
  };
  add("20", "FIRM01", "QX2", 'Y');
  add("21", "F21", "QX2", 'N');
  add("04", "F04", "VAS", 'Y');
  Exec({
      "insert into startcms (BANKID, FIRMID, RECEIVEDATE, RECEIVETIME, OPENSTAT) values "
      "('20', 'FIRM01', '20240315', '080000', 'Y'), ('04', 'F04', '20240315', '080000', 'Y')",
      "insert into v_deposit (BANKID, DEPOSIT_SENDDATE, ORG_SEQNO) values "
      "('21', '20240315', '000008'), ('20', '20240315', '000077'), ('21', '20240314', '000090')",
      "insert into deposit (BANKID, DEPOSIT_SENDDATE, ORG_SEQNO) values "
      "('21', '20240315', '000005'), ('04', '20240315', '000006')",
      "insert into draft (BANKID, DRAFT_SENDDATE, ORG_SEQNO) values ('20', '20240315', '000002')",
      "insert into ta_iche_err (BANKID, ERR_SENDDATE, BANK_SEQNO) values "
      "('20', '20240315', '000009')",
  });

  ResetBankDay(services_, banks_);

  // Bank 04, service VAS, keeps its 080000 row. Bank 20's row gets time 102030 and 'N', with
  // SENDID and RECVID left empty as they were seeded. Bank 21 had no row today and gets an
  // inserted one.
  EXPECT_EQ(Rows("select BANKID, FIRMID, SENDID, RECVID, RECEIVETIME, OPENSTAT from startcms "
                 "where RECEIVEDATE = '20240315' order by BANKID"),
            (std::vector<std::string>{"04|F04|||080000|Y", "20|FIRM01|||102030|N",
                                      "21|F21|NORVA00001|R21|102030|N"}));
  struct Numbers {
    char openStat;
    int deposit, vDeposit, draft, taErr;
  };
  // Counters come from today's rows of each table by bank code, whatever the service. Bank 20 gets
  // v_deposit 77, draft 2 and ta_iche_err BANK_SEQNO 9. Bank 21 gets 5 and 8, with its 90 of the
  // day before ignored. The VAS bank stays 'Y'; the others become 'N'.
  const Numbers expected[] = {{'Y', 0, 77, 2, 9}, {'N', 5, 8, 0, 0}, {'Y', 6, 0, 0, 0}};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(banks_.at(i).BankID);
    EXPECT_EQ(banks_.at(i).OpenStat, expected[i].openStat);
    EXPECT_EQ(banks_.at(i).DepositMaxNo, expected[i].deposit);
    EXPECT_EQ(banks_.at(i).VDepositMaxNo, expected[i].vDeposit);
    EXPECT_EQ(banks_.at(i).DraftMaxNo, expected[i].draft);
    EXPECT_EQ(banks_.at(i).TaErrMaxNo, expected[i].taErr);
  }
  EXPECT_TRUE(log_.lines().empty());

  // A stored notice number that is not a number ends the reset with an error.
  Exec({"insert into draft (BANKID, DRAFT_SENDDATE, ORG_SEQNO) values ('20', '20240315', 'X1')"});
  EXPECT_THROW(ResetBankDay(services_, banks_), db::Error);
}

// The triggers make every insert and update on STARTCMS fail with SQLSTATE 45000, which MySQL
// reports as error 1644. Bank 20 has no row today, so its opening tries an insert. Bank 21 has
// one, so its opening tries an update. Both records still become 'Y' in memory.
TEST_F(BankRecordsTest, FailedStartCmsWritesAreLoggedAndTheStateStays) {
  AddBank("20", "FIRM01", "RCV20", "N");
  AddBank("21", "F21", "RCV21", "N");
  Exec(
      {"insert into startcms (BANKID, FIRMID, RECEIVEDATE, OPENSTAT) values "
       "('21', 'F21', '20240315', 'N')",
       "create trigger startcms_no_insert before insert on startcms for each row "
       "signal sqlstate '45000' set message_text = 'refused'",
       "create trigger startcms_no_update before update on startcms for each row "
       "signal sqlstate '45000' set message_text = 'refused'"});
  LoadBankList(database_, log_, banks_);

  UpdateBankOpenStat(services_, banks_, OpenMessage("20", "FIRM01"), 'Y', '0');
  UpdateBankOpenStat(services_, banks_, OpenMessage("21", "F21"), 'Y', '0');
  EXPECT_EQ(banks_.at(0).OpenStat, 'Y');
  EXPECT_EQ(banks_.at(1).OpenStat, 'Y');
  EXPECT_EQ(log_.lines(),
            (std::vector<std::string>{"개시테이블 INSERT FAILED : 1644 refused"_cp949,
                                      "개시테이블 UPDATE FAILED : 1644 refused"_cp949}));

  // The day reset ignores a failed update and logs a failed insert with its statement.
  log_.clear();
  ResetBankDay(services_, banks_);
  // Only bank 20's failed insert is logged, with the whole statement and its values; bank 21's
  // failed update leaves no line.
  EXPECT_EQ(log_.lines(),
            std::vector<std::string>{
                "INSERT INTO STARTCMS (BANKID, FIRMID, SENDID, RECVID, RECEIVEDATE, RECEIVETIME, "
                "OPENSTAT) VALUES ('20','FIRM01','NORVA00001','RCV20','20240315','102030','N')"});
}

}  // namespace
}  // namespace kovo::banks
