// The payee import tool against a database: files of both layouts into table daesang with a
// result per record, the faults that fail one record, the import's end at an empty account, the
// 9,999-record limit, the table view and the change of database.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "payee_import/payee_import_tool.h"
#include "platform/text.h"
#include "tests/support/payee_files.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_database.h"

namespace kovo::payee {
namespace {

// Texts of a grid row's last column, as CP949 bytes.
const std::string kSaved = "저장 성공"_cp949;
const std::string kFailed = "저장 실패"_cp949;
// The sample file holds six records, as TheSampleFile shows.
const std::string kSampleFile = KOVO_SOURCE_DIR "/payee_import/samples/payees.dat";

class PayeeImportTest : public ::testing::Test {
 protected:
  PayeeImportTest() {
    // The database section for the test database is written to the home config folder, and the
    // file dialog is replaced by chosen_.
    home_.writeDatabaseSectionFor(database_.settings());
    // The start path is ignored; the stub returns whatever the test put in chosen_.
    tool_.chooseFile = [this](const std::string&) { return chosen_; };
    EXPECT_TRUE(dm_.Connect(database_.name()));
  }

  std::string fixture(const std::string& bytes) {
    // Each call overwrites the same payees.dat, so only the current case's bytes are read.
    const std::string path = home_.path() + "/payees.dat";
    WriteBinaryFile(path, bytes);
    return path;
  }

  void import(const std::optional<std::string>& path) {
    chosen_ = path;
    // Dialogs and log are cleared first, so each import's output alone is checked.
    dialogs_.clear();
    log_.clear();
    tool_.btn_filereadClick();
  }

  // Each grid row as "number|name|bank|account|resident|result".
  std::vector<std::string> grid() const {
    std::vector<std::string> rows;
    for (const PayeeImportTool::GridRow& row : tool_.grid()) {
      std::string line = row[0];
      for (std::size_t i = 1; i < row.size(); ++i) line += "|" + row[i];
      rows.push_back(line);
    }
    return rows;
  }

  std::vector<std::string> table() {
    // Ordering by BANKNO gives a fixed order; TelNo_1 is empty for every imported row, hence the
    // trailing "|" in the expected rows.
    return QueryRows(
        database_.connection(),
        "SELECT NAME, BANKID, BANKNO, RESIDENTNO, TelNo_1 FROM daesang ORDER BY BANKNO");
  }

  // Matches part of a line, so expectations need not spell out whole log lines.
  bool logged(const std::string& part) const {
    for (const std::string& line : log_) {
      if (line.find(part) != std::string::npos) return true;
    }
    return false;
  }

  TestDatabase database_;
  TestConfigFolder home_;
  ScriptedDialogs dialogs_;
  // ScopedDialogs routes the tool's message boxes to dialogs_, and it is declared after dialogs_
  // so that dialogs_ exists when it is built.
  ScopedDialogs useDialogs_{dialogs_};
  Tdm dm_;
  std::vector<std::string> log_;
  // tool_ is declared after dm_ and log_, since members are built in declaration order and it
  // needs both; each log line the tool writes is appended to log_.
  PayeeImportTool tool_{dm_, [this](const std::string& line) { log_.push_back(line); }};
  std::optional<std::string> chosen_;
};

// A grid row of a record imported from `fields`.
std::string gridRow(int number, const PayeeFields& fields, const std::string& result) {
  return std::to_string(number) + "|" + fields.name + "|" + fields.bankCode + "|" + fields.account +
         "|" + fields.residentNo + "|" + result;
}

// Accounts are stored with dashes removed, e.g. 123-456-789012 becomes 123456789012 in BANKNO.
const PayeeFields kKim{"03", "123-456-789012", "김철수"_cp949, "8001011234567"};
const PayeeFields kLee{"04", "00412345678901", "이영희"_cp949, "7505052345678"};
const PayeeFields kPark{"11", "3010-1234-56781234", "박민수"_cp949, "6912121234567"};

TEST_F(PayeeImportTest, FilesIntoTheTableWithAResultPerRecord) {
  std::string badLength = PayeeFileBytes(kRecord51, {kKim, kLee, kKim});
  // The second record's account length byte is set to 16; the room holds 15, so the grid shows 15
  // account bytes, the last a blank, and that record fails while records 1 and 3 are saved.
  badLength[kRecord51.size + kRecord51.account.offset] = 16;
  // The quote and backslash check that the texts reach SQL intact; the account 1-2 is stored as
  // 12.
  const PayeeFields quoted{"20", "1-2", "O'Neil\\"_cp949 + "상사"_cp949, "12'34"};
  // 19 records and the first 3 bytes of a 20th: 972 bytes, a whole number of 54-byte records.
  const std::vector<PayeeFields> numbered = NumberedPayees(20);
  std::vector<std::string> cutGrid, cutTable;
  // Each of the 19 whole records is saved; the table keeps bank 20 and the account without dashes.
  for (int number = 1; number <= 19; ++number) {
    const PayeeFields& fields = numbered[static_cast<std::size_t>(number - 1)];
    cutGrid.push_back(gridRow(number, fields, kSaved));
    cutTable.push_back(fields.name + "|20|" + StripChar(fields.account, '-') + "|" +
                       fields.residentNo + "|");
  }
  // Record 20 has only its bank code left before the file ends, so it fails with empty fields.
  cutGrid.push_back("20||20|||" + kFailed);
  // Well-formed in both layouts; only the 54-byte one reads the payees after the second.
  const PayeeFields kShort{"20", "123", "K", "80"};
  std::vector<std::string> shortGrid, shortTable;
  // Five records of kShort are saved; the NUL padding after them yields nothing more.
  for (int number = 1; number <= 5; ++number) {
    shortGrid.push_back(gridRow(number, kShort, kSaved));
    shortTable.push_back("K|20|123|80|");
  }
  // A NUL ends a field's text.
  using namespace std::string_literals;
  // Each field's text stops at its first NUL: account 12, name KIM and resident number 800101.
  const PayeeFields withNuls{"03", "12\0-34"s, "KIM\0LEE"s, "800101\0"s + "9"};
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> messages;
    std::vector<std::string> grid;
    std::vector<std::string> table;
    // nullptr means the import must write no log line at all.
    const char* logged;
  };
  // messages holds the dialog texts: the record count, shown twice when the file is read as
  // 54-byte records. grid lists every record read, with its result; table holds only the saved
  // rows.
  const Case cases[] = {
      {"51-byte records, dashes in the account",
       PayeeFileBytes(kRecord51, {kKim, kLee}),
       {"2"},
       {gridRow(1, kKim, kSaved), gridRow(2, kLee, kSaved)},
       {"이영희"_cp949 + "|04|00412345678901|7505052345678|",
        "김철수"_cp949 + "|03|123456789012|8001011234567|"},
       nullptr},
      // A plain number first: the size makes these 54-byte records; the count shows twice.
      {"54-byte records",
       PayeeFileBytes(kRecord54, {kLee, kPark}),
       {"2", "2"},
       {gridRow(1, kLee, kSaved), gridRow(2, kPark, kSaved)},
       {"이영희"_cp949 + "|04|00412345678901|7505052345678|",
        "박민수"_cp949 + "|11|3010123456781234|6912121234567|"},
       "a whole number of 54-byte records only"},
      {"a length byte beyond its room",
       badLength,
       {"3"},
       {gridRow(1, kKim, kSaved),
        "2|" + "이영희"_cp949 + "|04|00412345678901 |7505052345678|" + kFailed,
        gridRow(3, kKim, kSaved)},
       {"김철수"_cp949 + "|03|123456789012|8001011234567|",
        "김철수"_cp949 + "|03|123456789012|8001011234567|"},
       "payee record 2 not saved: account length byte 16 is larger than its room of 15"},
      {"an empty account ends the import",
       PayeeFileBytes(kRecord51, {kKim, {"04", "", "이영희"_cp949, "1"}, kLee}),
       {"3"},
       {gridRow(1, kKim, kSaved)},
       {"김철수"_cp949 + "|03|123456789012|8001011234567|"},
       "payee import ended at record 2 (empty account); records left out after it: 1"},
      {"quotes and backslashes",
       PayeeFileBytes(kRecord51, {quoted}),
       {"1"},
       {gridRow(1, quoted, kSaved)},
       {quoted.name + "|20|12|12'34|"},
       nullptr},
      {"a last record cut short",
       PayeeFileBytes(kRecord51, {kKim, kLee}) + PayeeRecordBytes(kRecord51, kKim).substr(0, 25),
       {"3"},
       {gridRow(1, kKim, kSaved), gridRow(2, kLee, kSaved),
        // The name stops at the end of the file, half a character in.
        "3|" + "김철"_cp949 + "\xBC|03|123-456-789012||" + kFailed},
       {"이영희"_cp949 + "|04|00412345678901|7505052345678|",
        "김철수"_cp949 + "|03|123456789012|8001011234567|"},
       "payee record 3 not saved: the file ends inside the name"},
      // Cut before the account's length byte: a record that fails, not an empty account.
      {"a last record cut before its account",
       PayeeFileBytes(kRecord51, {kKim, kLee}) + PayeeRecordBytes(kRecord51, kKim).substr(0, 3),
       {"2"},
       {gridRow(1, kKim, kSaved), gridRow(2, kLee, kSaved), "3||03|||" + kFailed},
       {"이영희"_cp949 + "|04|00412345678901|7505052345678|",
        "김철수"_cp949 + "|03|123456789012|8001011234567|"},
       "payee record 3 not saved: the file ends before the account"},
      {"918 bytes of 54-byte records with NULs in their rooms",
       NulFilledPayeeFile(kRecord54, std::vector(5, kShort), 918),
       {"5", "5"},
       shortGrid,
       shortTable,
       "read as 54-byte records, the only layout whose import, ending at the first empty "
       "account, leaves nothing but NULs and blanks after it"},
      {"NULs inside the fields",
       PayeeFileBytes(kRecord51, {withNuls}),
       {"1"},
       {"1|KIM|03|12|800101|" + kSaved},
       {"KIM|03|12|800101|"},
       nullptr},
      {"a cut 51-byte file of a size of 54-byte records",
       PayeeFileBytes(kRecord51, numbered).substr(0, 972),
       {"19"},
       cutGrid,
       cutTable,
       "payee record 20 not saved: the file ends before the account"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The table is emptied so that rows from earlier cases don't appear in this case's table.
    database_.connection().exec("DELETE FROM daesang");
    import(fixture(c.bytes));
    EXPECT_EQ(dialogs_.texts(), c.messages);
    EXPECT_EQ(grid(), c.grid);
    EXPECT_EQ(table(), c.table);
    if (c.logged != nullptr) {
      EXPECT_TRUE(logged(c.logged)) << (log_.empty() ? "(no log line)" : log_.back());
    } else {
      EXPECT_EQ(log_, std::vector<std::string>{});
    }
    // A window closed and opened again: the payee list starts anew.
    tool_.FormClose();
    // The connection is opened again before the next case, as the constructor does.
    EXPECT_TRUE(dm_.Connect(database_.name()));
  }
}

TEST_F(PayeeImportTest, TheSampleFile) {
  import(kSampleFile);
  EXPECT_EQ(dialogs_.texts(), std::vector<std::string>{"6"});
  ASSERT_EQ(tool_.grid().size(), 6u);
  for (const PayeeImportTool::GridRow& row : tool_.grid()) EXPECT_EQ(row[5], kSaved);
  // Ordered by BANKID, one row for each of the six sample records, accounts without dashes.
  EXPECT_EQ(QueryRows(database_.connection(), "SELECT BANKID, BANKNO FROM daesang ORDER BY BANKID"),
            (std::vector<std::string>{"03|123456789012", "04|00412345678901", "11|3010123456781",
                                      "20|1002345678901", "81|620123456789", "88|110234567890"}));
}

TEST_F(PayeeImportTest, AtMost9999RecordsAreImported) {
  // A file of 9,999 records and one of 10,000 both give exactly 9,999 imports.
  for (const int count : {9999, 10000}) {
    SCOPED_TRACE(count);
    database_.connection().exec("DELETE FROM daesang");
    tool_.FormClose();
    ASSERT_TRUE(dm_.Connect(database_.name()));
    import(fixture(PayeeFileBytes(kRecord51, NumberedPayees(count))));
    EXPECT_EQ(dialogs_.texts(), std::vector<std::string>{"9999"});
    ASSERT_EQ(tool_.grid().size(), 9999u);
    // The last grid row is payee 9999, so the cut falls after the 9,999th record, not earlier.
    EXPECT_EQ(tool_.grid().back()[3], NumberedPayee(9999).account);
    EXPECT_EQ(tool_.grid().back()[5], kSaved);
    EXPECT_EQ(
        QueryRows(database_.connection(), "SELECT COUNT(*), MIN(BANKNO), MAX(BANKNO) FROM daesang"),
        std::vector<std::string>{"9999|100000000001|100000009999"});
    // The limit is logged only when the file held more records than were read.
    EXPECT_EQ(logged("only the first 9999 records are read"), count > 9999);
  }
}

// Nothing stops a second import of the same file; the count covers both loads.
TEST_F(PayeeImportTest, ImportingTwiceSendsEveryInsertAgain) {
  import(kSampleFile);
  import(kSampleFile);
  // The table also holds 12 rows, so no duplicate insert is refused.
  EXPECT_EQ(dialogs_.texts(), std::vector<std::string>{"12"});
  EXPECT_EQ(QueryRows(database_.connection(), "SELECT COUNT(*) FROM daesang"),
            std::vector<std::string>{"12"});
}

TEST_F(PayeeImportTest, WithoutAConnectionEveryRecordFails) {
  // With the connection closed, every insert fails and each failure logs one line: six lines for
  // six records.
  dm_.db().disconnect();
  import(kSampleFile);
  ASSERT_EQ(tool_.grid().size(), 6u);
  for (const PayeeImportTool::GridRow& row : tool_.grid()) EXPECT_EQ(row[5], kFailed);
  EXPECT_EQ(log_.size(), 6u);
  EXPECT_TRUE(logged("payee record 6 not saved: "));

  dialogs_.clear();
  // The table view fails too, and it leaves the grid as a single empty row.
  tool_.btn_databasereadClick();
  EXPECT_EQ(dialogs_.texts(), std::vector<std::string>{"자료를 검색하지 못하였습니다."_cp949});
  EXPECT_EQ(tool_.grid(), std::vector<PayeeImportTool::GridRow>(1));
}

TEST_F(PayeeImportTest, NoFileChosenOrNoFileThere) {
  import(std::nullopt);  // the dialog was cancelled
  EXPECT_EQ(dialogs_.texts(), std::vector<std::string>{});
  import(std::string());
  EXPECT_EQ(dialogs_.texts(),
            std::vector<std::string>{"거래처정보 파일이 존재하지 않습니다."_cp949});

  const std::string missing = home_.path() + "/missing.dat";
  import(missing);
  // A path that does not exist reports a count of 0, and after the read a file exists at that
  // path.
  EXPECT_EQ(dialogs_.texts(), std::vector<std::string>{"0"});
  EXPECT_TRUE(std::filesystem::exists(missing));
  EXPECT_EQ(tool_.grid(), std::vector<PayeeImportTool::GridRow>(1));
  EXPECT_EQ(table(), std::vector<std::string>{});
}

TEST_F(PayeeImportTest, TableViewListsTheRowsByName) {
  dialogs_.clear();
  tool_.btn_databasereadClick();
  // An empty table gets its own message, and the grid is reset to one empty row.
  EXPECT_EQ(dialogs_.texts(), std::vector<std::string>{"등록된 거래처정보가 없습니다."_cp949});
  EXPECT_EQ(tool_.grid(), std::vector<PayeeImportTool::GridRow>(1));

  import(kSampleFile);
  dialogs_.clear();
  tool_.btn_databasereadClick();
  // When rows are found, no dialog is shown.
  EXPECT_EQ(dialogs_.texts(), std::vector<std::string>{});
  // Names in the byte order of the table's binary collation.
  const std::vector<std::string> expected = {
      "1|" + "(주)한빛상사"_cp949 + "|20|1002345678901|1148112345|",
      "2|" + "김철수"_cp949 + "|03|123456789012|8001011234567|",
      "3|" + "박민수"_cp949 + "|11|3010123456781|6912121234567|",
      "4|" + "이영희"_cp949 + "|04|00412345678901|7505052345678|",
      "5|" + "정우성물산"_cp949 + "|88|110234567890|2208154321|",
      "6|" + "최지우"_cp949 + "|81|620123456789|8807072345678|"};
  EXPECT_EQ(grid(), expected);

  // With the table gone, the view reports that it could not search.
  database_.connection().exec("DROP TABLE daesang");
  dialogs_.clear();
  tool_.btn_databasereadClick();
  EXPECT_EQ(dialogs_.texts(), std::vector<std::string>{"자료를 검색하지 못하였습니다."_cp949});
}

TEST_F(PayeeImportTest, DatabaseChangeLogsInAfresh) {
  import(kSampleFile);
  for (const bool connects : {true, false}) {
    // wasConnected starts true, so the check below also fails if showLogin is never called.
    bool wasConnected = true;
    tool_.showLogin = [&] {
      wasConnected = dm_.db().connected();
      return connects;
    };
    dialogs_.clear();
    tool_.btn_databaseChgClick();
    // Both outcomes reset the grid; the success message appears only when the login connects.
    EXPECT_FALSE(wasConnected) << "the old connection is closed before the login";
    EXPECT_EQ(tool_.grid(), std::vector<PayeeImportTool::GridRow>(1));
    EXPECT_EQ(dialogs_.texts(),
              connects ? std::vector<std::string>{"데이터베이스에 정상적으로 접속하였습니다."_cp949}
                       : std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace kovo::payee
