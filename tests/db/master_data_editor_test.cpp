// The master-data record editor against a database, for each of its six tables: presets, the
// checks of a save and their texts in order, fill-ins, rows written and deleted by their
// original values (one of two identical rows), the trading-bank account handling and the
// security cards of the chosen bank.

#include "admin/master_data/record_editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "admin/master_data/master_tables.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "tests/support/operator_form_fixture.h"
#include "tests/support/test_database.h"

namespace kovo::admin {
namespace {

// Dialog texts here are kept in UTF-8 and compared with Texts(), while values the database stores
// are written with the _cp949 literal. This is the text a save shows when its write fails or the
// row changed meanwhile.
const std::string kFailed = "정상처리 되지 않았습니다.";
// AccountEntryLeft shows this when the typed account does not fit the chosen bank's rule. In the
// test, nine digits for bank 20 trigger it.
const std::string kBadAccount =
    "해당은행에 대한 계좌번호가 적절하지 않습니다. 확인하시기 바랍니다.";
// Save shows this when the trading bank's code is 88. The row stays in edit.
const std::string k88 =
    "신한은행 모계좌설정은 [주류사용자:(구)조흥은행 / 일반사용자:(구)신한은행]으로 설정하세요";

// The helpers used here without qualification (Exec, db_, server_, log_, dialogs_, Texts,
// QueryRows) are not declared in this class, so they come from OperatorFormFixture or the
// enclosing namespace.
class MasterDataEditorTest : public OperatorFormFixture {
 protected:
  // Runs before each test. It seeds allbank with three named banks and a code 99 whose name is
  // '99'. The lookup test expects 04, 20 and 88 for payees but 04, 20 and 99 for trading banks, so
  // each list leaves out one of these codes. The users case saves AUTHORCODE 3, which needs the
  // authority rows.
  void SetUp() override {
    // Bank names go in through the same _cp949 literal that the stored BankName of a trading bank
    // is later compared with.
    Exec("INSERT INTO allbank VALUES ('20', '" + "우리은행"_cp949 + "'), ('04', '" +
         "국민은행"_cp949 + "'), ('88', '" + "신한은행"_cp949 + "'), ('99', '99')");
    Exec("INSERT INTO authority VALUES ('1', 'USER'), ('3', 'ADMIN')");
  }

  // Each row comes back as its columns joined by '|', with NULL or empty columns showing as
  // nothing between the bars. Sorting makes comparisons independent of the order the database
  // returns rows.
  std::vector<std::string> Rows(const std::string& sql) {
    std::vector<std::string> rows = QueryRows(db_.connection(), sql);
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  // Builds the editor for the table's description with the fixture's server and log, then opens it
  // before returning it. That way the grid is loaded before any Insert, Edit or Delete.
  RecordEditor Opened(MasterTable table) {
    RecordEditor editor(MasterTableDescription(table), {server_, log_});
    editor.Open();
    return editor;
  }

  // Looks the entry up by object name in the table's description. If no entry has that name, it
  // throws, failing the test with the name in the message.
  const EntryControl& Entry(MasterTable table, std::string_view objectName) {
    for (const EntryControl& entry : MasterTableDescription(table).entries) {
      if (entry.objectName == objectName) return entry;
    }
    throw std::runtime_error("no entry " + std::string(objectName));
  }
};

// A new row of each table: its presets, the checks in order with their texts, and what is
// stored once they pass.
TEST_F(MasterDataEditorTest, NewRowsMeetTheirChecksInOrderAndTakeTheirFillIns) {
  using Values = std::map<std::string, std::string>;
  // Holds the values typed before one Save and the dialog texts that Save must show. No texts
  // means the save passes.
  struct Attempt {
    Values typed;
    std::vector<std::string> texts;  // UTF-8
  };
  // One table's run: the presets after Insert, the save attempts in order, and what is stored and
  // shown once the last one passes.
  struct Case {
    MasterTable table;
    const char* name;
    Values presets;
    std::vector<Attempt> attempts;  // the last one saves
    std::string stored;             // the rows `query` reads after it
    const char* query;
    // The column and value the editor's current row must show after the save. For trading banks,
    // this is the account as stored, without hyphens.
    std::pair<const char*, const char*> current;  // a value of the row shown afterwards
  };
  // Failure codes show the order of checks. An empty save names the reason first; typing
  // ERRCONTENTS moves the report to the code, and typing ERRCODE moves it to the bank. Only BANKID
  // 20 then saves "20|E01|NO ACCOUNT". For trading banks the typed "1002-123-456789" is stored as
  // digits only, with BankName filled in from allbank for code 20. Users and trading banks get
  // REGDATE from the fixture's clock.
  const Case cases[] = {
      {MasterTable::kFailureCodes,
       "failure codes",
       {{"ERRCONTENTS", ""}},
       {{{}, {"불능사유를 입력하십시오."}},
        {{{"ERRCONTENTS", "NO ACCOUNT"}}, {"불능코드를 입력하십시오."}},
        {{{"ERRCODE", "E01"}}, {"은행코드를 입력하십시오."}},
        {{{"BANKID", "20"}}, {}}},
       "20|E01|NO ACCOUNT",
       "SELECT BANKID, ERRCODE, ERRCONTENTS FROM error",
       {"ERRCODE", "E01"}},
      {MasterTable::kBankCodes,
       "bank codes",
       {{"BANKNAME", ""}},
       {{{}, {"은행코드를 입력하십시오."}},
        {{{"BANKID", "03"}}, {"은행이름을 입력하십시오."}},
        {{{"BANKNAME", "IBK"}}, {}}},
       "03|IBK",
       "SELECT bankid, bankname FROM allbank WHERE bankid = '03'",
       {"BANKID", "03"}},
      {MasterTable::kPayees,
       "payees",
       {{"BANKID", "20"}},
       {{{{"BANKNO", "1002123456789"}, {"NAME", "O'NEIL\\"}}, {}}},
       "O'NEIL\\|1002123456789|20||||",
       "SELECT NAME, BANKNO, BANKID, RESIDENTNO, TelNo_1, TelNo_2, TelNo_3 FROM daesang",
       {"NAME", "O'NEIL\\"}},
      {MasterTable::kUsers,
       "users",
       {{"USERNAME", ""}},
       {{{{"USERID", "KIM"}, {"PWD", "SECRET"}, {"AUTHORCODE", "3"}}, {}}},
       "KIM|SECRET|3||20240305",
       "SELECT USERID, PWD, AUTHORCODE, USERNAME, REGDATE FROM users",
       {"USERID", "KIM"}},
      {MasterTable::kTradingBanks,
       "trading banks",
       {{"SUMFLAG", "0"}, {"TR_GUBUNCODE", "N"}, {"MOBANKNO", ""}},
       {{{{"BANKID", "20"}, {"MOBANKNO", "1002-123-456789"}, {"FIRMID", "FIRM01"}}, {}}},
       "20|1002123456789|" + "우리은행"_cp949 + "|FIRM01|0|20240305|N",
       "SELECT BANKID, MOBANKNO, BankName, FIRMID, SUMFLAG, REGDATE, TR_GUBUNCODE FROM bank",
       {"MOBANKNO", "1002123456789"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared before Insert so that the preset checks start from no dialogs left by the previous
    // case.
    dialogs_.clear();
    RecordEditor editor = Opened(c.table);
    editor.Insert();
    for (const auto& [column, value] : c.presets) EXPECT_EQ(editor.Value(column), value) << column;
    for (const Attempt& attempt : c.attempts) {
      // Each attempt's texts are compared on their own, not added to those of earlier attempts.
      dialogs_.clear();
      for (const auto& [column, value] : attempt.typed) editor.SetValue(column, value);
      const bool saved = editor.Save();
      EXPECT_EQ(Texts(), attempt.texts);
      // A failed check must leave the editor in edit with the typed values kept. The next attempt
      // then only adds its own column to the same new row.
      EXPECT_EQ(saved, attempt.texts.empty());
      EXPECT_EQ(editor.editing(), !attempt.texts.empty());
    }
    // Exactly one row, so none of the refused attempts wrote anything.
    EXPECT_EQ(Rows(c.query), std::vector<std::string>{c.stored});
    EXPECT_EQ(editor.Value(c.current.first), c.current.second);
  }
}

TEST_F(MasterDataEditorTest, AnEditOfOneOfTwoIdenticalRowsChangesOneRow) {
  // Two identical ('11','NH') rows and one whose name ends in a blank. The save locates its row by
  // the original values, yet only one of the two duplicates may change.
  Exec("INSERT INTO allbank VALUES ('11', 'NH'), ('11', 'NH'), ('11', 'NH ')");
  RecordEditor editor = Opened(MasterTable::kBankCodes);
  // find gives a negative index when no row matches. The assertion stops the test before
  // SetCurrent could take it.
  const int first = editor.rows().find({"11", "NH"});
  ASSERT_GE(first, 0);
  editor.SetCurrent(first);
  editor.Edit();
  editor.SetValue("BANKNAME", "NONGHYUP");
  EXPECT_TRUE(editor.Save());
  // CONCAT brackets each name so that the trailing blank stays visible in the comparison.
  EXPECT_EQ(Rows("SELECT bankid, CONCAT('[', bankname, ']') FROM allbank WHERE bankid = '11'"),
            (std::vector<std::string>{"11|[NH ]", "11|[NH]", "11|[NONGHYUP]"}));
  EXPECT_EQ(editor.Value("BANKNAME"), "NONGHYUP");

  // The row with the trailing blank is a row of its own.
  editor.SetCurrent(editor.rows().find({"11", "NH "}));
  // Deletes the row selected by its original values, including the trailing blank. The other two
  // rows remain.
  editor.Delete();
  EXPECT_EQ(Rows("SELECT bankid, CONCAT('[', bankname, ']') FROM allbank WHERE bankid = '11'"),
            (std::vector<std::string>{"11|[NH]", "11|[NONGHYUP]"}));
  EXPECT_TRUE(dialogs_.texts().empty());  // no question for bank codes
}

// NULL columns match as NULL; a user saved without a change still gets today's date.
TEST_F(MasterDataEditorTest, RowsWithNullColumnsAreFoundAndAnUnchangedUserIsDatedToday) {
  // REGDATE is NULL and USERNAME is not given. The save has to find the row through a NULL
  // comparison and then writes the clock's date into REGDATE.
  Exec("INSERT INTO users (USERID, PWD, AUTHORCODE, REGDATE) VALUES ('LEE', 'PW', '1', NULL)");
  RecordEditor editor = Opened(MasterTable::kUsers);
  // The only row is current after Open, so Edit and Save need no SetCurrent.
  editor.Edit();
  EXPECT_TRUE(editor.Save());
  EXPECT_EQ(Rows("SELECT USERID, PWD, AUTHORCODE, USERNAME, REGDATE FROM users"),
            std::vector<std::string>{"LEE|PW|1||20240305"});
}

TEST_F(MasterDataEditorTest, ARowChangedMeanwhileIsReportedAndItsEditDropped) {
  Exec("INSERT INTO error VALUES ('20', 'E01', 'OLD')");
  RecordEditor editor = Opened(MasterTable::kFailureCodes);
  editor.Edit();
  editor.SetValue("ERRCONTENTS", "MINE");
  // Changes the row through the fixture after the editor has loaded it. The editor's original
  // values then no longer match any row.
  Exec("UPDATE error SET ERRCONTENTS = 'THEIRS'");

  // The refused save shows kFailed, leaves edit, and keeps the other writer's value. It also
  // reloads the editor so that it shows THEIRS, and writes one log line.
  EXPECT_FALSE(editor.Save());

  EXPECT_EQ(Texts(), std::vector<std::string>{kFailed});
  EXPECT_FALSE(editor.editing());
  EXPECT_EQ(Rows("SELECT ERRCONTENTS FROM error"), std::vector<std::string>{"THEIRS"});
  EXPECT_EQ(editor.Value("ERRCONTENTS"), "THEIRS");
  EXPECT_EQ(log_.lines().size(), 1u);
}

TEST_F(MasterDataEditorTest, TheListsLeaveOutWhatTheirWindowsLeaveOut) {
  // Sorted keys make the comparison independent of the lookup's own order.
  auto keys = [](const std::vector<LookupItem>& items) {
    std::vector<std::string> keys;
    for (const LookupItem& item : items) keys.push_back(item.key);
    std::sort(keys.begin(), keys.end());
    return keys;
  };
  RecordEditor payees = Opened(MasterTable::kPayees);
  EXPECT_EQ(keys(payees.LookupItems(*Entry(MasterTable::kPayees, "dbcb_BankID").lookup)),
            (std::vector<std::string>{"04", "20", "88"}));
  RecordEditor banks = Opened(MasterTable::kTradingBanks);
  EXPECT_EQ(keys(banks.LookupItems(*Entry(MasterTable::kTradingBanks, "cbk_BankName").lookup)),
            (std::vector<std::string>{"04", "20", "99"}));
}

TEST_F(MasterDataEditorTest, TradingBankAccountsAreCheckedAndHyphenatedByTheBanksRules) {
  // The account is stored without hyphens. Display adds them by bank 20's rule as 4-3-6 digits.
  Exec(
      "INSERT INTO bank (BANKID, MOBANKNO, BankName, FIRMID, SUMFLAG, TR_GUBUNCODE) VALUES "
      "('20', '1002123456789', 'W', 'F1', '1', 'Y')");
  RecordEditor editor = Opened(MasterTable::kTradingBanks);
  const EntryControl& account = Entry(MasterTable::kTradingBanks, "ed_PrtBankNo");
  // The third grid column of the trading-bank description, the one that shows the account.
  const RecordGridColumn& shown = MasterTableDescription(MasterTable::kTradingBanks).grid[2];
  EXPECT_EQ(editor.GridText(0, shown), "1002-123-456789");
  EXPECT_EQ(editor.EntryValue(account), "1002-123-456789");

  editor.Edit();
  EXPECT_EQ(editor.EntryValue(account), "1002-123-456789");
  // Too short for bank 20: reported and left as typed.
  editor.SetValue("MOBANKNO", "100212345");
  // Runs the check that follows leaving the account entry. The value is left as typed when the
  // check fails.
  editor.AccountEntryLeft(account);
  EXPECT_EQ(Texts(), std::vector<std::string>{kBadAccount});
  EXPECT_EQ(editor.EntryValue(account), "100212345");
  // Another bank's rule takes it.
  dialogs_.clear();
  // Bank 04 takes 14 digits and shows them as 6-2-6, so "12345678901234" becomes
  // "123456-78-901234".
  editor.SetValue("BANKID", "04");
  editor.SetValue("MOBANKNO", "12345678901234");
  editor.AccountEntryLeft(account);
  EXPECT_TRUE(dialogs_.texts().empty());
  EXPECT_EQ(editor.EntryValue(account), "123456-78-901234");
  // The save stores digits only and refills BankName from allbank for 04. SUMFLAG and TR_GUBUNCODE
  // keep their stored values.
  EXPECT_TRUE(editor.Save());
  EXPECT_EQ(Rows("SELECT BANKID, MOBANKNO, BankName, SUMFLAG, TR_GUBUNCODE FROM bank"),
            std::vector<std::string>{"04|12345678901234|" + "국민은행"_cp949 + "|1|Y"});

  // Digits, underscore and backspace are accepted as keys. Hyphen, letters, blank and dot are
  // refused, so hyphens come only from the formatting.
  for (const char typed : {'0', '9', '_', '\b'})
    EXPECT_TRUE(RecordEditor::AccountKeyAccepted(typed));
  for (const char typed : {'-', 'a', ' ', '.'})
    EXPECT_FALSE(RecordEditor::AccountKeyAccepted(typed));
}

// Code 88 is not in the list, so its name cannot be filled in; the row stays in edit with the
// fill-ins done.
TEST_F(MasterDataEditorTest, ATradingBankOf88IsRefusedAfterItsFillIns) {
  Exec("INSERT INTO bank (BANKID, MOBANKNO, BankName) VALUES ('88', '110123456789', 'S')");
  RecordEditor editor = Opened(MasterTable::kTradingBanks);
  editor.Edit();
  // Refused with k88, with the editor still in edit. REGDATE is already filled with the clock's
  // date, while the stored row stays as it was.
  EXPECT_FALSE(editor.Save());
  EXPECT_EQ(Texts(), std::vector<std::string>{k88});
  EXPECT_TRUE(editor.editing());
  EXPECT_EQ(editor.Value("BANKNAME"), "");
  EXPECT_EQ(editor.Value("REGDATE"), "20240305");
  EXPECT_EQ(editor.Value("MOBANKNO"), "110123456789");
  EXPECT_EQ(Rows("SELECT BANKID, MOBANKNO, BankName FROM bank"),
            std::vector<std::string>{"88|110123456789|S"});
}

TEST_F(MasterDataEditorTest, DeletingATradingBankNeedsYesAndOtherRowsGoAtOnce) {
  Exec("INSERT INTO bank (BANKID, FIRMID) VALUES ('20', 'F1')");
  Exec("INSERT INTO daesang (NAME, BANKID) VALUES ('KIM', '20')");
  RecordEditor banks = Opened(MasterTable::kTradingBanks);
  // A queued No answers the question, so the row stays. A later Yes is needed to delete it.
  dialogs_.queueAnswer(DialogAnswer::kNo);
  banks.Delete();
  ASSERT_EQ(dialogs_.shown().size(), 1u);
  // The question's text and title are converted to UTF-8 for comparison.
  EXPECT_EQ(text::toUtf8(dialogs_.shown()[0].text), "해당 은행을 삭제하시겠습니까?");
  EXPECT_EQ(text::toUtf8(dialogs_.shown()[0].title), "거래은행설정");
  EXPECT_EQ(dialogs_.shown()[0].buttons, DialogButtons::kYesNo);
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM bank"), std::vector<std::string>{"1"});
  dialogs_.queueAnswer(DialogAnswer::kYes);
  banks.Delete();
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM bank"), std::vector<std::string>{"0"});
  // After the only row is deleted, no row is current, which shows as -1.
  EXPECT_EQ(banks.current(), -1);

  dialogs_.clear();
  // Payees are deleted without a question, so KIM goes at once.
  RecordEditor payees = Opened(MasterTable::kPayees);
  payees.Delete();
  EXPECT_TRUE(dialogs_.texts().empty());
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM daesang"), std::vector<std::string>{"0"});
}

TEST_F(MasterDataEditorTest, SecurityCardsAreThoseOfTheChosenBankAndAnIncompleteOneIsReported) {
  // Two trading banks act as masters. Their cards are inserted out of number order to show that
  // the detail rows come back ordered by No.
  Exec("INSERT INTO bank (BANKID, BankName, MOBANKNO) VALUES ('20', 'W', '1'), ('04', 'K', '2')");
  Exec("INSERT INTO secucard VALUES ('20', 2, '2222'), ('20', 1, '1111'), ('04', 1, '4444')");
  RecordEditor editor = Opened(MasterTable::kSecurityCards);
  // One master item per trading bank, ordered by BANKID, so 04 comes before 20.
  ASSERT_EQ(editor.MasterItems().size(), 2u);
  EXPECT_EQ(editor.MasterItems()[0].key, "04");  // by BANKID
  auto cards = [&editor] {
    std::vector<std::string> shown;
    for (std::size_t row = 0; row < editor.rows().size(); ++row) {
      shown.push_back(editor.rows().text(row, "BankId") + "/" + editor.rows().text(row, "No"));
    }
    return shown;
  };
  // On open the first master (04) is selected, so only its single card shows.
  EXPECT_EQ(cards(), std::vector<std::string>{"04/1"});
  // Selecting the second master (20) shows its two cards, numbered 1 then 2.
  editor.SelectMaster(1);
  EXPECT_EQ(cards(), (std::vector<std::string>{"20/1", "20/2"}));

  // A card without its number or code cannot be stored: dropped, and reported.
  const std::pair<const char*, const char*> incomplete[] = {{"No", "3"}, {"Code", "3333"}};
  for (const auto& [column, value] : incomplete) {
    SCOPED_TRACE(column);
    dialogs_.clear();
    log_.clear();
    // Insert presets BankId from the selected master, so only the other column is missing.
    editor.Insert();
    EXPECT_EQ(editor.Value("BankId"), "20");
    editor.SetValue(column, value);
    // The database refuses the incomplete card. The save shows kFailed and logs one line naming
    // the form. It also drops the edit and leaves the three stored cards alone.
    EXPECT_FALSE(editor.Save());
    EXPECT_EQ(Texts(), std::vector<std::string>{kFailed});
    ASSERT_EQ(log_.lines().size(), 1u);
    EXPECT_NE(log_.lines()[0].find("TFrm_SecuCard write failed"), std::string::npos)
        << log_.lines()[0];
    EXPECT_FALSE(editor.editing());
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM secucard"), std::vector<std::string>{"3"});
  }

  // With both No and Code typed, the card is stored. It then becomes the third row of bank 20,
  // index 2, and is current.
  editor.Insert();
  editor.SetValue("No", "3");
  editor.SetValue("Code", "3333");
  EXPECT_TRUE(editor.Save());
  EXPECT_EQ(cards(), (std::vector<std::string>{"20/1", "20/2", "20/3"}));
  EXPECT_EQ(editor.current(), 2);
}

}  // namespace
}  // namespace kovo::admin
