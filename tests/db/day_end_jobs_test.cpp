// The business close on a real database: the day's virtual-account totals of each open
// virtual-account bank, written into VAS_TRSUM and sent before the close messages, also when a
// client's build holds the send busy flag at that moment.

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <string>
#include <vector>

#include "platform/text.h"
#include "tests/db/control_fixture.h"
#include "tests/support/test_application.h"

namespace kovo::control {
namespace {

using Lines = std::vector<std::string>;

class DayEndJobsTest : public ControlFixture {
 protected:
  DayEndJobsTest() { TestCoreApplication(); }

  void AddBank(const std::string& bank, const std::string& firm, const std::string& recv,
               const std::string& service, char openStat) {
    AddRecord(bank, firm, recv, service);
    banks_.at(banks_.size() - 1).OpenStat = openStat;
  }
  void Deposit(const std::string& firm, const std::string& gubun, const std::string& price,
               const std::string& inDate = "20240315") {
    db_.connection().exec("INSERT INTO deposit (FIRMID, GUBUN, PRICE, INDATE) VALUES ('" + firm +
                          "', '" + gubun + "', '" + price + "', '" + inDate + "')");
  }
  std::vector<std::string> Totals() {
    return Rows(
        "SELECT SENDDATE, SENDTIME, SERVICE, SEQNO, SENDID, RECVID, FIRMID, BANKID, USERID, "
        "SENDFLAG, ERRCODE, TransDate, GiKwanCode, Ibgum_Tot_gun, Ibgum_tot_money, Ibgum_cnl_gun, "
        "Ibgum_cnl_money, Chul_tot_gun, Chul_tot_money, Chul_cnl_gun, Chul_cnl_money, Fee_gun, "
        "Fee_Money, Dummy, SR_FLAG, up_gubuncode FROM vas_trsum ORDER BY SEQNO");
  }
};

TEST_F(DayEndJobsTest, CloseSendsEachOpenVirtualAccountBanksTotalBeforeTheCloseMessages) {
  AddBank("20", "F20", "RCV20", "QX2", 'Y');     // not a virtual-account bank
  AddBank("04", " F04 ", "RCV04 ", "VAS", 'Y');  // ids trimmed
  AddBank("11", "F11", "RCV11", "VAS", 'E');     // in failure: still open for the totals
  AddBank("26", "F26", "RCV26", "VAS", 'N');     // not open: skipped
  AddBank("81", "F81", "RCV81", "VAS", 'Y');     // deposits but no cancellation
  Deposit("F04", "11", "0000000010000");
  Deposit("F04", "12", "0000000025000");
  Deposit("F04", "13", "0000000005000");
  Deposit("F04", "14", "0000000001000");
  Deposit("F04", "11", "0000000900000", "20240314");  // yesterday's
  Deposit("F04", "21", "0000000700000");              // neither kind
  Deposit("F26", "11", "0000000300000");
  Deposit("F81", "12", "0000000042000");

  commands_.CloseBusinessDay();

  const std::string front = "20240315|102030|VAS|";
  EXPECT_EQ(
      Totals(),
      (std::vector<std::string>{
          front +
              "1|NORVA00001|RCV04|F04|04||1||20240315|F04|2|35000|2|6000|0|0|0|0|0|0||1|0300400",
          front + "2|NORVA00001|RCV11|F11|11||1||20240315|F11|0|0|0|0|0|0|0|0|0|0|0|1|0300400",
          front +
              "3|NORVA00001|RCV81|F81|81||1||20240315|F81|1|42000|0|0|0|0|0|0|0|0||1|0300400"}));
  // Owed to the network, they wait bank by bank (by the firm id and bank code the messages
  // carry): the close of 04 carries its record's firm id as stored, " F04 ".
  EXPECT_EQ(QueuedKinds(),
            (std::vector<std::string>{"04:0800300", "04:0300400", "11:0300400", "11:0800300",
                                      "20:0800300", "26:0800300", "81:0300400", "81:0800300"}));
  const std::string total = std::string(12, ' ') + "VAS" + "1" + "NORVA00001" + "RCV04     " +
                            std::string(12, ' ') + "F04     " + "04" + "0300400" + "000001" +
                            "20240315" + "102030" + "    " + std::string(31, ' ') + "20240315" +
                            "F04     " + "0000002" + "0000000035000" + "0000002" + "0000000006000" +
                            "0000000" + "0000000000000" + "0000000" + "0000000000000" + "0000000" +
                            "0000000000000" + std::string(64, ' ');
  EXPECT_EQ(queue_.at(1).bytes(), total);
  EXPECT_EQ(
      log_.lines(),
      (Lines{"Client ---> :0300400::1:1:102030", "CreateVAS_TrsumData Select Row Count : 1",
             "Client ---> :0300400::2:2:102030", "CreateVAS_TrsumData Select Row Count : 1",
             "Client ---> :0300400::3:3:102030", "CreateVAS_TrsumData Select Row Count : 1"}));
  EXPECT_EQ(armed_, 4);  // each total, then the close
  EXPECT_TRUE(sends_.idle());
}

// Sums past 2^53 lose units as floating point: they are summed as decimals.
TEST_F(DayEndJobsTest, TotalsAreExactPastTheRangeOfFloatingPoint) {
  AddBank("04", "F04", "RCV04", "VAS", 'Y');
  std::string values;
  for (int i = 0; i < 901; ++i) {
    values += std::string(values.empty() ? "" : ",") + "('F04', '11', '9999999999999', '20240315')";
  }
  db_.connection().exec("INSERT INTO deposit (FIRMID, GUBUN, PRICE, INDATE) VALUES " + values);
  Deposit("F04", "13", "0000000000001");

  commands_.CloseBusinessDay();

  EXPECT_EQ(Rows("SELECT Ibgum_Tot_gun, Ibgum_tot_money, Ibgum_cnl_gun, Ibgum_cnl_money FROM "
                 "vas_trsum"),
            std::vector<std::string>{"901|9009999999999099|1|1"});
  // The message keeps its number fields: a longer value keeps its first digits.
  ASSERT_EQ(QueuedKinds().front(), "04:0300400");
  EXPECT_EQ(queue_.at(0).bytes().size(), 300u);
  EXPECT_EQ(queue_.at(0).bytes().substr(136, 40),
            "0000901" + std::string("9009999999999") + "0000001" + "0000000000001");
}

TEST_F(DayEndJobsTest, WithoutAnOpenVirtualAccountBankOnlyTheCloseGoes) {
  AddBank("20", "F20", "RCV20", "QX2", 'Y');
  AddBank("04", "F04", "RCV04", "VAS", 'N');

  commands_.CloseBusinessDay();

  EXPECT_TRUE(Totals().empty());
  EXPECT_EQ(QueuedKinds(), (std::vector<std::string>{"04:0800300", "20:0800300"}));
  EXPECT_TRUE(log_.lines().empty());
}

TEST_F(DayEndJobsTest, TotalsWaitForAClientsBuildAndTheCloseWaitsWithThem) {
  AddBank("04", "F04", "RCV04", "VAS", 'Y');
  AddBank("11", "F11", "RCV11", "VAS", 'Y');
  ASSERT_TRUE(sendFlag_.TryTake());  // a client's request is being built

  commands_.CloseBusinessDay();

  // The first row is written; its message, and all that follows it, waits for the client.
  EXPECT_EQ(Totals().size(), 1u);
  EXPECT_TRUE(queue_.empty());
  EXPECT_FALSE(sends_.idle());
  QTimer::singleShot(8, [this] { sendFlag_.Release(); });
  ASSERT_TRUE(QTest::qWaitFor([this] { return sends_.idle(); }, 5000));

  EXPECT_EQ(Totals().size(), 2u);
  EXPECT_EQ(QueuedKinds(),
            (std::vector<std::string>{"04:0300400", "04:0800300", "11:0300400", "11:0800300"}));
  EXPECT_TRUE(sendFlag_.IsFree());
}

TEST_F(DayEndJobsTest, ATotalThatStaysBusyIsGivenUpAndItsRowKept) {
  AddBank("04", "F04", "RCV04", "VAS", 'Y');
  ASSERT_TRUE(sendFlag_.TryTake());

  commands_.CloseBusinessDay();
  ASSERT_TRUE(QTest::qWaitFor([this] { return sends_.idle(); }, 5000));

  // The close still goes; the total's row waits for a later send.
  EXPECT_EQ(QueuedKinds(), (std::vector<std::string>{"04:0800300"}));
  EXPECT_EQ(Rows("SELECT SEQNO, SR_FLAG FROM vas_trsum"), std::vector<std::string>{"1|1"});
  EXPECT_EQ(log_.lines(),
            (Lines{"SendDataRetry gave up, message building stayed busy : 0300400::1:1 (its rows "
                   "wait with SR_Flag 1)"}));
  sendFlag_.Release();
}

TEST_F(DayEndJobsTest, FailuresOfTheJob) {
  AddBank("04", "F04", "RCV04", "VAS", 'Y');
  AddBank("11", "F11", "RCV11", "VAS", 'Y');

  // A row that cannot be written, or totals that cannot be read: that bank's total is logged
  // and given up, the next bank follows, the close goes.
  struct Case {
    const char* name;
    const char* breakIt;
    const char* error;  // what the lines say of it
  } cases[] = {
      {"row", "ALTER TABLE vas_trsum DROP COLUMN Fee_Money",
       "1054 Unknown column 'Fee_Money' in 'INSERT INTO'"},
      {"totals", "ALTER TABLE deposit CHANGE gubun gone CHAR(2)",
       "1054 Unknown column 'gubun' in 'WHERE'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    queue_.Clear();
    log_.clear();
    db_.connection().exec(c.breakIt);
    commands_.CloseBusinessDay();
    const std::string failed = "0300400 가상계좌전문 DB error : "_cp949 + c.error;
    const Lines lines = log_.lines();
    ASSERT_EQ(lines.size(), 2u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string bank = i == 0 ? "04" : "11";
      const std::string& line = lines[i];
      EXPECT_EQ(line.rfind(failed, 0), 0u) << line;
      EXPECT_TRUE(line.ends_with(" : bank " + bank + " firm F" + bank + " given up")) << line;
    }
    EXPECT_EQ(QueuedKinds(), (std::vector<std::string>{"04:0800300", "11:0800300"}));
    EXPECT_TRUE(sends_.idle());
  }
}

// Another session holds a table the close needs, past the server's lock wait, at the close:
// the close waits for it and then goes whole, each part once, under the numbers taken before.
TEST_F(DayEndJobsTest, ACloseMetByALockGoesOnceTheLockIsOver) {
  const char* const tables[] = {
      "VAS_TRSUM",  // the row's INSERT meets it
      "DEPOSIT",    // the totals' SELECT meets it
  };
  AddBank("20", "F20", "RCV20", "QX2", 'Y');
  AddBank("04", "F04", "RCV04", "VAS", 'Y');
  database_.Mydb1().setBounds({.lockWaitSeconds = 1});
  for (const char* table : tables) {
    SCOPED_TRACE(table);
    queue_.Clear();
    log_.clear();
    db_.connection().exec("DELETE FROM vas_trsum");
    db_.connection().exec("DELETE FROM descalloc");
    db::Connection holder(db_.settings());
    holder.connect();
    holder.exec(std::string("LOCK TABLES ") + table + " WRITE");
    QTimer::singleShot(1500, [&holder] { holder.exec("UNLOCK TABLES"); });

    commands_.CloseBusinessDay();

    // Nothing went; one line names the error, the bank and everything that waits.
    EXPECT_TRUE(queue_.empty());
    EXPECT_FALSE(sends_.idle());
    ASSERT_EQ(log_.lines().size(), 1u);
    const std::string line = log_.lines()[0];
    EXPECT_EQ(line.rfind("0300400 of bank 04 firm F04 waits : 1205 Lock wait timeout exceeded", 0),
              0u)
        << line;
    EXPECT_NE(line.find(" : waiting 0300400 of bank 04 firm F04, 0800300 of bank 20 firm F20, "
                        "0800300 of bank 04 firm F04 : tried again in 1 s"),
              std::string::npos)
        << line;

    ASSERT_TRUE(QTest::qWaitFor([this] { return sends_.idle(); }, 10000));
    EXPECT_EQ(QueuedKinds(), (std::vector<std::string>{"04:0300400", "04:0800300", "20:0800300"}));
    // The total under the first number, the closes under the next: none taken twice.
    EXPECT_EQ(Rows("SELECT SEQNO, SR_FLAG FROM vas_trsum"), std::vector<std::string>{"1|1"});
    EXPECT_EQ(queue_.at(0).bytes().substr(65, 6), "000001");
    EXPECT_EQ(Rows("SELECT maxdescno FROM descalloc"), std::vector<std::string>{"3"});
  }
}

}  // namespace
}  // namespace kovo::control
