// The copy engine on two real databases: what a copy writes, what it leaves alone, how it
// fails, and the delete step that follows a backup.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "admin/copy/copied_rows_delete.h"
#include "admin/copy/copy_tables.h"
#include "admin/copy/counter_copy.h"
#include "admin/copy/insert_builder.h"
#include "admin/copy/table_copy_engine.h"
#include "platform/text.h"
#include "tests/admin/copy_fixture.h"

namespace kovo::admin {
namespace {

// Lowers one byte at a time, casting to unsigned char first because tolower on a negative char
// value, such as a CP949 byte, is undefined; the column check below uses it so that names match
// whatever their case.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Each test gets two real databases, reached through live() and backup(), plus recorded_, which
// collects what the engine reports.
class TableCopyEngineTest : public TwoDatabasesTest {
 protected:
  // Builds a fresh engine for every call. The default batch of two rows makes the small fixtures
  // below span several batches, and by default each batch is committed on the target.
  CopyResult Copy(db::Connection& source, db::Connection& target, CopyDirection direction,
                  const TableCopy& table, const std::optional<DateRange>& range,
                  std::size_t batchRows = 2,
                  TargetTransaction transaction = TargetTransaction::kCommitEachBatch) {
    // The engine reports progress, each serving of events, and log lines through these hooks, and
    // the tests read them back from recorded_.
    TableCopyEngine engine(source, target, direction, transaction, recorded_.hooks(), batchRows);
    return engine.copy(table, range);
  }

  // Transfers of four days, three a day, with the texts a copy must carry byte for byte.
  void FillTransfers(db::Connection& connection) {
    // Writes four days of three rows, twelve in all. SeqNo 2 has a null ErrCode, and Name holds an
    // apostrophe and a backslash, so a copy that quoted either wrongly would alter or break the
    // row.
    for (const char* day : {"20240104", "20240105", "20240106", "20240107"}) {
      for (int seqNo = 1; seqNo <= 3; ++seqNo) {
        InsertRequest(connection, "giche", day, seqNo, "4",
                      {{"ErrCode", seqNo == 2 ? std::nullopt : std::optional<std::string>("0000")},
                       {"Name", "홍길동's \\ "_cp949},
                       {"Price", "0000000010000"},
                       {"ReceiveDate", day},
                       {"ReceiveTime", "101500"}});
      }
    }
  }

  // Both ends count: the backup test expects six rows, three on each of the two days.
  const DateRange kFifthToSixth{"20240105", "20240106"};
  RecordedHooks recorded_;
};

// A copied row is the whole row: every column of the table is one the copy carries.
TEST_F(TableCopyEngineTest, EveryColumnOfEveryTableIsCarried) {
  for (const TableCopy* table : kCopyTables) {
    SCOPED_TRACE(std::string(table->name));
    std::set<std::string> schema;
    // The table name is lowered to match the stored name; the column names from the schema are
    // lowered too, so that only the set of names is compared.
    db::Result columns =
        live().query("SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = " +
                     live().quote(live_.name()) +
                     " AND TABLE_NAME = " + live().quote(Lower(std::string(table->selectTable))));
    while (columns.next()) schema.insert(Lower(columns.value(0)));
    std::set<std::string> copied;
    for (const CopyColumn& column : CopiedColumns(*table))
      copied.insert(Lower(std::string(column.name)));
    // Equal sets mean no schema column is left out of the copy and the copy names no column the
    // table lacks.
    EXPECT_EQ(copied, schema);
  }
}

TEST_F(TableCopyEngineTest, BackupCopiesExactlyTheRangeAndNoRowTwice) {
  FillTransfers(live());
  // Compares only live's rows in the range against the whole backup, which started empty.
  const std::string inRange = "SendDate BETWEEN '20240105' AND '20240106'";

  const CopyResult first =
      Copy(live(), backup(), CopyDirection::kBackup, kGicheCopy, kFifthToSixth);

  EXPECT_TRUE(first.succeeded);
  EXPECT_EQ(first.rowsToDo, 6u);
  EXPECT_EQ(first.rowsCopied, 6u);
  EXPECT_EQ(Dump(backup(), "giche"), Dump(live(), "giche", inRange));
  // Six rows in batches of two give three batches, and events are served once after each.
  EXPECT_EQ(recorded_.served, 3);  // after each batch of two
  ASSERT_FALSE(recorded_.progress.empty());
  EXPECT_EQ(recorded_.progress.back().rowsDone, 6u);
  EXPECT_EQ(recorded_.progress.back().rowsToDo, 6u);
  EXPECT_TRUE(recorded_.lines.empty());

  // A second copy of the same range refreshes the rows instead of adding them again, and
  // brings the backup up to the live row's later state.
  live().exec(
      "UPDATE giche SET sr_flag = '4', ErrCode = 'E123', Remain = '77' "
      "WHERE SendDate = '20240105' AND SeqNo = 2");
  // If rows were added rather than refreshed, the backup would hold twelve rows and the dumps
  // would differ.
  const CopyResult second =
      Copy(live(), backup(), CopyDirection::kBackup, kGicheCopy, kFifthToSixth);
  EXPECT_TRUE(second.succeeded);
  EXPECT_EQ(Dump(backup(), "giche"), Dump(live(), "giche", inRange));
}

// Row 1 is further along in live (sr_flag 4 against 2) and keeps its live state. Row 2 is further
// along in the backup and takes its 4 and E999. Row 3 is only in the backup and is inserted.
TEST_F(TableCopyEngineTest, RestoreNeverMovesARequestBack) {
  // Live has moved on for number 1; the backup is further along for number 2; number 3 is
  // only in the backup.
  InsertRequest(live(), "giche", "20240105", 1, "4", {{"ErrCode", "0000"}, {"Remain", "500"}});
  InsertRequest(live(), "giche", "20240105", 2, "2");
  InsertRequest(backup(), "giche", "20240105", 1, "2");
  InsertRequest(backup(), "giche", "20240105", 2, "4", {{"ErrCode", "E999"}});
  InsertRequest(backup(), "giche", "20240105", 3, "1");

  const CopyResult result =
      Copy(backup(), live(), CopyDirection::kRestore, kGicheCopy, kFifthToSixth);

  EXPECT_TRUE(result.succeeded);
  // All three rows count as copied, including row 1, which the restore left as it was.
  EXPECT_EQ(result.rowsCopied, 3u);
  EXPECT_EQ(QueryRows(live(), "SELECT SeqNo, sr_flag, ErrCode, Remain FROM giche ORDER BY SeqNo"),
            (std::vector<std::string>{"1|4|0000|500", "2|4|E999|", "3|1||"}));
}

// Each firm of a bank numbers its own notices, so two firms' notices can share bank, date and
// number. A restore refreshes only the row of its own firm, and a second backup finds each.
TEST_F(TableCopyEngineTest, NoticesOfTwoFirmsWithOneNumberStayApart) {
  // date is the table's send-date column; refreshed is a column whose value shows which source row
  // was written.
  struct Case {
    const TableCopy& table;
    const char* date;
    const char* refreshed;  // a column the restore refreshes
  } cases[] = {{kDraftCopy, "DRAFT_SENDDATE", "DRAFTMONEY"},
               {kDepositCopy, "DEPOSIT_SENDDATE", "PRICE"},
               {kTaIcheErrCopy, "ERR_SENDDATE", "ERRCODE"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.table.name));
    const std::string table(c.table.selectTable);
    // Both firms' rows share SEQNO, BANKID, send date and ORG_SEQNO and differ only in FIRMID. The
    // error table's rows also need BANK_SEQNO.
    const auto notice = [&](db::Connection& connection, const char* firm, const char* value) {
      Values values = {{"SEQNO", "7"},       {"BANKID", "20"},     {"FIRMID", firm},
                       {c.date, "20240105"}, {c.refreshed, value}, {"ORG_SEQNO", "000001"}};
      if (&c.table == &kTaIcheErrCopy) values.push_back({"BANK_SEQNO", "000001"});
      Insert(connection, table, values);
    };
    notice(live(), "FIRMA", "1111");
    notice(live(), "FIRMB", "2222");
    notice(backup(), "FIRMA", "3333");
    const std::string read =
        "SELECT FIRMID, " + std::string(c.refreshed) + " FROM " + table + " ORDER BY FIRMID";

    // Only FIRMA's live row takes the backup's 3333; FIRMB's 2222 must survive, which it would not
    // if the match ignored FIRMID.
    EXPECT_TRUE(Copy(backup(), live(), CopyDirection::kRestore, c.table, kFifthToSixth).succeeded);
    EXPECT_EQ(QueryRows(live(), read), (std::vector<std::string>{"FIRMA|3333", "FIRMB|2222"}));

    // A second backup over the first must neither double nor merge the two firms' rows; the dumps
    // compare every row.
    for (int run = 0; run < 2; ++run) {
      EXPECT_TRUE(Copy(live(), backup(), CopyDirection::kBackup, c.table, kFifthToSixth).succeeded);
    }
    EXPECT_EQ(Dump(backup(), table), Dump(live(), table));
  }
}

TEST_F(TableCopyEngineTest, RowThatCannotBeWrittenIsLoggedAndTheOthersAreCopied) {
  FillTransfers(live());
  live().exec(
      "UPDATE giche SET CmsCode = 'LONG FOR BACKUP' "
      "WHERE SendDate = '20240106' AND SeqNo = 2");
  // Narrowing the column only in the backup makes writing that one row fail there, while every
  // other row still fits.
  backup().exec("ALTER TABLE giche MODIFY CmsCode VARCHAR(4)");

  const CopyResult result =
      Copy(live(), backup(), CopyDirection::kBackup, kGicheCopy, kFifthToSixth, 4);

  // One failed row marks the whole copy failed even though the rest were written.
  EXPECT_FALSE(result.succeeded);
  EXPECT_EQ(result.rowsCopied, 5u);
  EXPECT_EQ(result.rowsFailed, 1u);
  // The log line is the failure label, fifteen blanks, the request number and the send date.
  EXPECT_EQ(recorded_.lines, std::vector<std::string>{"백업 실패(일반이체)"_cp949 +
                                                      std::string(15, ' ') + "전문번호 : "_cp949 +
                                                      "2" + "  전문전송일 : "_cp949 + "20240106"});
  // Only 20240106 number 2 is missing from the backup.
  EXPECT_EQ(QueryRows(backup(), "SELECT SendDate, SeqNo FROM giche ORDER BY SendDate, SeqNo"),
            (std::vector<std::string>{"20240105|1", "20240105|2", "20240105|3", "20240106|1",
                                      "20240106|3"}));
}

// A bare number that is not digits never reaches a statement; the row fails on its own.
TEST_F(TableCopyEngineTest, SettingsTableIsCopiedWholeAndRefusesARowWithoutItsNumbers) {
  const Values layout = {{"BANKIDS", "1"}, {"BANKIDN", "2"}, {"BANKNOS", "3"}, {"BANKNON", "4"},
                         {"MONEYS", "5"},  {"MONEYN", "6"},  {"CINFOS", "7"},  {"CINFON", "8"},
                         {"SNAMES", "9"},  {"SNAMEN", "10"}, {"GUBUNS", "11"}, {"GUBUNN", "12"}};
  // The quote in "B'1" has to reach the backup intact.
  for (const char* title : {"A", "B'1", "C"}) {
    Values values = layout;
    values.push_back({"TITLE", title});
    Insert(live(), "convertg", values);
  }
  // With MONEYN null, row C lacks one of its numbers and is refused on its own, while A and B are
  // still copied.
  live().exec("UPDATE convertg SET MONEYN = NULL WHERE TITLE = 'C'");

  // With no range, the whole table is copied.
  const CopyResult result =
      Copy(live(), backup(), CopyDirection::kBackup, kConvertGCopy, std::nullopt);

  EXPECT_FALSE(result.succeeded);
  // A refused settings row is logged with the table's label only, with no row detail.
  EXPECT_EQ(recorded_.lines, std::vector<std::string>{"백업 실패(자료변환설정일반)"_cp949});
  EXPECT_EQ(QueryRows(backup(), "SELECT TITLE, GUBUNN FROM convertg ORDER BY TITLE"),
            (std::vector<std::string>{"A|12", "B'1|12"}));
}

// Payees have no key: one person may have two accounts under one registration number, many have
// none, and one payee may be written more than once. A copy brings the target up to the source's
// rows, each as many times as the source holds it, and merges or doubles none, also when run again.
TEST_F(TableCopyEngineTest, PayeesAreNeitherMergedNorDoubled) {
  const auto payee = [](const char* name, const char* account,
                        std::optional<std::string> registration) {
    return Values{{"NAME", std::string(name)},
                  {"BANKNO", std::string(account)},
                  {"BANKID", "20"},
                  {"RESIDENTNO", std::move(registration)},
                  {"TelNo_1", std::nullopt}};
  };
  const Values firstAccount = payee("KIM", "111", "8001011234567");
  const Values secondAccount = payee("KIM", "222", "8001011234567");
  const Values unregistered = payee("LEE", "333", std::nullopt);
  const Values otherUnregistered = payee("PARK", "444", std::nullopt);
  // This differs from unregistered only by a trailing blank, so a match that ignored trailing
  // spaces would merge the two.
  const Values trailingBlank = payee("LEE ", "333", std::nullopt);
  // An empty registration number is a value of its own, distinct from null; two payees share it
  // here.
  const Values emptyRegistration = payee("CHOI", "555", "");
  const Values otherEmptyRegistration = payee("JUNG", "666", "");
  const Values repeated = payee("HAN", "777", "7001011234567");
  const std::vector<Values> all = {
      firstAccount,      secondAccount,          unregistered, otherUnregistered, trailingBlank,
      emptyRegistration, otherEmptyRegistration, repeated,     repeated,          repeated};
  struct Case {
    const char* name;
    CopyDirection direction;
    // These rows are already in the target before the first run. The copy must leave the target
    // with exactly the source's rows, including three of repeated.
    std::vector<Values> targetHolds;  // the source holds `all`
  } cases[] = {
      {"backup into an empty backup", CopyDirection::kBackup, {}},
      {"backup beside rows copied before",
       CopyDirection::kBackup,
       {secondAccount, unregistered, repeated}},
      {"restore",
       CopyDirection::kRestore,
       {firstAccount, otherEmptyRegistration, repeated, repeated}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool backingUp = c.direction == CopyDirection::kBackup;
    db::Connection& source = backingUp ? live() : backup();
    db::Connection& target = backingUp ? backup() : live();
    // Earlier cases leave rows in both tables, so both are emptied before each case.
    source.exec("DELETE FROM daesang");
    target.exec("DELETE FROM daesang");
    for (const Values& row : all) Insert(source, "daesang", row);
    for (const Values& row : c.targetHolds) Insert(target, "daesang", row);

    // The second run meets a target that already matches the source and must leave it unchanged.
    for (int run = 1; run <= 2; ++run) {
      SCOPED_TRACE("run " + std::to_string(run));
      // Resets the recorded output so that each run's log lines are checked on their own.
      recorded_ = {};
      const CopyResult result = Copy(source, target, c.direction, kDaesangCopy, std::nullopt);
      EXPECT_TRUE(result.succeeded);
      // Every run reports all ten source rows as copied, whatever the target held before.
      EXPECT_EQ(result.rowsCopied, all.size());
      EXPECT_TRUE(recorded_.lines.empty());
      EXPECT_EQ(Dump(target, "daesang"), Dump(source, "daesang"));
    }
  }
}

// The one-row settings table is replaced, not given a second row.
TEST_F(TableCopyEngineTest, ConfigRestoreReplacesTheOneRow) {
  // Restoring must leave live with only the backup's row, not two rows.
  Insert(live(), "config", {{"SERVERIP", "10.0.0.1"}, {"NORVAID", "OLD"}});
  Insert(backup(), "config", {{"SERVERIP", "10.0.0.2"}, {"NORVAID", "NEW"}});

  EXPECT_TRUE(Copy(backup(), live(), CopyDirection::kRestore, kConfigCopy, std::nullopt).succeeded);

  EXPECT_EQ(QueryRows(live(), "SELECT SERVERIP, NORVAID FROM config"),
            std::vector<std::string>{"10.0.0.2|NEW"});
}

// In the caller's transaction a failing batch is undone alone; the rollback undoes the rest.
TEST_F(TableCopyEngineTest, CallersTransactionHoldsEveryWrite) {
  // In the range, 20240105 number 1 is too long for live's narrowed column. With batches of four,
  // it fails alone and the other five rows are written.
  FillTransfers(backup());
  backup().exec(
      "UPDATE giche SET CmsCode = 'LONGER THAN 4' WHERE SendDate = '20240105' AND SeqNo = 1");
  live().exec("ALTER TABLE giche MODIFY CmsCode VARCHAR(4)");
  // The test opens the transaction itself, and kHeldByCaller leaves committing to it, so the
  // engine's writes stay undoable.
  live().exec("START TRANSACTION");

  const CopyResult result = Copy(backup(), live(), CopyDirection::kRestore, kGicheCopy,
                                 kFifthToSixth, 4, TargetTransaction::kHeldByCaller);

  EXPECT_EQ(result.rowsCopied, 5u);
  EXPECT_EQ(result.rowsFailed, 1u);
  // The same connection sees its own uncommitted rows, so the count reads five before the
  // rollback.
  EXPECT_EQ(Value(live(), "SELECT COUNT(*) FROM giche"), "5");
  live().exec("ROLLBACK");
  EXPECT_EQ(Value(live(), "SELECT COUNT(*) FROM giche"), "0");
}

TEST_F(TableCopyEngineTest, LostTargetStopsTheCopy) {
  FillTransfers(live());
  // A connection that was never opened makes the engine throw db::Error instead of logging rows as
  // failed.
  db::Connection target(backup_.settings());  // never opened

  EXPECT_THROW(Copy(live(), target, CopyDirection::kBackup, kGicheCopy, kFifthToSixth), db::Error);
  EXPECT_TRUE(recorded_.lines.empty());
}

// 20240105: the backup's 70 is above live's 50, so it stays 70. 20240106: live's 10 raises the
// backup's 3. 20240108 lies outside the range and is not copied.
TEST_F(TableCopyEngineTest, CounterIsNeverLowered) {
  Insert(live(), "descalloc", {{"maxdescno", "50"}, {"descdate", "20240105"}});
  Insert(live(), "descalloc", {{"maxdescno", "10"}, {"descdate", "20240106"}});
  Insert(live(), "descalloc", {{"maxdescno", "99"}, {"descdate", "20240108"}});
  Insert(backup(), "descalloc", {{"maxdescno", "70"}, {"descdate", "20240105"}});
  Insert(backup(), "descalloc", {{"maxdescno", "3"}, {"descdate", "20240106"}});

  const CopyResult result = CopyCounter(live(), backup(), CopyDirection::kBackup,
                                        DateRange("20240101", "20240107"), recorded_.hooks());

  EXPECT_TRUE(result.succeeded);
  EXPECT_EQ(QueryRows(backup(), "SELECT descdate, maxdescno FROM descalloc ORDER BY descdate"),
            (std::vector<std::string>{"20240105|70", "20240106|10"}));
}

// The null on 20240106 stops the run there. 20240105 is already written and 20240107 is never
// reached.
TEST_F(TableCopyEngineTest, CounterStopsAtARowItCannotWrite) {
  Insert(backup(), "descalloc", {{"maxdescno", "5"}, {"descdate", "20240105"}});
  Insert(backup(), "descalloc", {{"maxdescno", std::nullopt}, {"descdate", "20240106"}});
  Insert(backup(), "descalloc", {{"maxdescno", "7"}, {"descdate", "20240107"}});

  const CopyResult result = CopyCounter(backup(), live(), CopyDirection::kRestore,
                                        DateRange("20240101", "20240131"), recorded_.hooks());

  EXPECT_FALSE(result.succeeded);
  EXPECT_EQ(recorded_.lines, std::vector<std::string>{"복구 실패(전문생성테이블)"_cp949});
  EXPECT_EQ(QueryRows(live(), "SELECT descdate, maxdescno FROM descalloc"),
            std::vector<std::string>{"20240105|5"});
}

// Of the seven range rows after these changes, 20240105 number 2 now differs from its copy and
// 20240106 number 4 has no copy. The other five are deleted.
TEST_F(TableCopyEngineTest, DeleteTakesOnlyRowsWithAnIdenticalCopy) {
  FillTransfers(live());
  ASSERT_TRUE(Copy(live(), backup(), CopyDirection::kBackup, kGicheCopy, kFifthToSixth).succeeded);
  // After the copy an answer completes one row and a new request arrives in the range.
  live().exec(
      "UPDATE giche SET ErrCode = '0000', sr_flag = '4' "
      "WHERE SendDate = '20240105' AND SeqNo = 2");
  InsertRequest(live(), "giche", "20240106", 4, "1");
  const std::vector<std::string> before = Dump(live(), "giche");

  const DeleteResult result =
      DeleteCopiedRows(live(), backup(), kGicheCopy, kFifthToSixth, recorded_.hooks(), 2);

  EXPECT_EQ(result.rowsInRange, 7u);
  EXPECT_EQ(result.rowsDeleted, 5u);
  EXPECT_EQ(
      QueryRows(live(),
                "SELECT SendDate, SeqNo, sr_flag FROM giche "
                "ORDER BY SendDate, SeqNo"),
      (std::vector<std::string>{"20240104|1|4", "20240104|2|4", "20240104|3|4", "20240105|2|4",
                                "20240106|4|1", "20240107|1|4", "20240107|2|4", "20240107|3|4"}));
  // The delete serves the program's events as it goes, at least three times here.
  EXPECT_GE(recorded_.served, 3);
}

// A live column missing from the copy could hold data the backup lacks, so the identity check
// cannot clear any row and the delete throws DeleteRefused.
TEST_F(TableCopyEngineTest, DeleteRefusesATableWithAColumnTheCopyDoesNotCarry) {
  FillTransfers(live());
  ASSERT_TRUE(Copy(live(), backup(), CopyDirection::kBackup, kGicheCopy, kFifthToSixth).succeeded);
  live().exec("ALTER TABLE giche ADD COLUMN Memo VARCHAR(10)");

  EXPECT_THROW(DeleteCopiedRows(live(), backup(), kGicheCopy, kFifthToSixth, recorded_.hooks()),
               DeleteRefused);
  // Twelve rows means all four days are still there: nothing was deleted before the refusal.
  EXPECT_EQ(Value(live(), "SELECT COUNT(*) FROM giche"), "12");
}

}  // namespace
}  // namespace kovo::admin
