// db/schema.sql against the private server: what the statements of the server, the operator
// windows and the client programs rely on.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/db.h"
#include "tests/support/test_database.h"

namespace kovo {
namespace {

using db::Connection;
using db::Error;
using db::Result;

// The exact set of tables the schema must create, 36 names. The first test compares it for
// equality, so a table added to or dropped from the schema must be added to or removed from this
// list.
const std::vector<std::string> kTables = {
    "allbank",       "amt_search",     "authority",      "bank",          "cmsjiche102",
    "cmsjiche103",   "config",         "convertg",       "convertg_s",    "convertj",
    "convertj_s",    "daesang",        "daesang_old",    "deposit",       "deposit_order",
    "descalloc",     "draft",          "draft_order",    "error",         "giche",
    "icheresult",    "icheresult_102", "icheresult_103", "opt",           "secucard",
    "sms_trans",     "startcms",       "ta_iche_err",    "ta_iche_order", "ta_name_search",
    "tcount_search", "trsum",          "users",          "v_deposit",     "v_deposit_order",
    "vas_trsum",
};

// gtest constructs a new fixture for each TEST_F, so every test gets its own TestDatabase in db_
// and runs its statements through that database's connection.
class SchemaTest : public ::testing::Test {
 protected:
  Connection& connection() { return db_.connection(); }

  // Returns the first column of the first row. When the query yields no row, it records a
  // non-fatal failure and returns an empty string, so the test goes on to its other checks.
  std::string single(const std::string& sql) {
    Result result = connection().query(sql);
    EXPECT_TRUE(result.next()) << sql;
    return result.hasRow() ? result.value(0) : std::string();
  }

  // Declared width of a text column, 0 when the column is missing.
  int width(const std::string& table, const std::string& column) {
    // The query is limited to this test's schema through db_.name(), and every name is quoted. For
    // latin1 columns CHARACTER_MAXIMUM_LENGTH counts characters, which here equals bytes, since
    // latin1 uses one byte per character.
    Result result = connection().query(
        "SELECT CHARACTER_MAXIMUM_LENGTH FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = " +
        connection().quote(db_.name()) + " AND TABLE_NAME = " + connection().quote(table) +
        " AND COLUMN_NAME = " + connection().quote(column));
    // No matching row gives 0, so a missing column fails any check that expects a positive width.
    return result.next() ? std::stoi(result.value(0)) : 0;
  }

  TestDatabase db_;
};

// Reads the engine and collation of every table in the test schema. A view would show a NULL
// engine, so each name in kTables must be a real table.
TEST_F(SchemaTest, CreatesEveryTableAsInnoDbWithBinaryLatin1) {
  Result result = connection().query(
      "SELECT TABLE_NAME, ENGINE, TABLE_COLLATION FROM information_schema.TABLES "
      "WHERE TABLE_SCHEMA = " +
      connection().quote(db_.name()));
  std::set<std::string> found;
  while (result.next()) {
    const std::string table = result.value("TABLE_NAME");
    found.insert(table);
    EXPECT_EQ(result.value("ENGINE"), "InnoDB") << table;
    EXPECT_EQ(result.value("TABLE_COLLATION"), "latin1_bin") << table;
  }
  // Set equality, so an extra table in the schema fails the test as surely as a missing one.
  EXPECT_EQ(found, std::set<std::string>(kTables.begin(), kTables.end()));
}

// The query throws when the server cannot resolve the name. These spellings therefore pass only if
// the server finds the table whatever the letter case.
TEST_F(SchemaTest, TableNamesResolveInAnyLetterCase) {
  for (const char* name :
       {"Config", "CONFIG", "DescAlloc", "DESCALLOC", "startcms", "STARTCMS", "GICHE", "Trsum",
        "VAS_Trsum", "Sms_Trans", "TCount_Search", "Icheresult", "DAESANG", "USERS", "OPT"}) {
    EXPECT_NO_THROW(connection().query(std::string("SELECT COUNT(*) FROM ") + name)) << name;
  }
}

// Accounts are stored trimmed and looked up with the blank-filled field of a message; every
// byte of cp949 text is kept and compared as it is.
TEST_F(SchemaTest, TextKeepsItsBytesAndComparesIgnoringTrailingBlanks) {
  struct Case {
    const char* label;
    std::string stored;
    std::string probe;
    bool equal;
  };
  // latin1_bin compares byte by byte but pads with blanks. "1234567890" therefore matches the
  // probe with five trailing blanks (count 1), while a leading blank or "ABC" against "abc" gives
  // 0. The lone 0xB0 byte must round-trip unchanged, because latin1 accepts every byte value.
  const std::vector<Case> cases = {
      {"15-byte field against trimmed account", "1234567890", "1234567890     ", true},
      {"trailing blanks stored, probe trimmed", "1234567890  ", "1234567890", true},
      {"leading blank counts", "1234567890", " 1234567890", false},
      {"letter case counts", "abc", "ABC", false},
      {"Korean text equal", "\xC8\xAB\xB1\xE6\xB5\xBF", "\xC8\xAB\xB1\xE6\xB5\xBF   ", true},
      {"Korean texts that differ in one byte", "\xC8\xAB\xB1\xE6", "\xC8\xAB\xB1\xE7", false},
      {"half a character at the end", "AB\xB0", "AB\xB0", true},
  };
  for (const Case& c : cases) {
    // Emptying the table each round lets COUNT(*) and the unfiltered read see only this case's
    // row.
    connection().exec("DELETE FROM daesang");
    // The same value goes into NAME, which checks that the bytes survive, and into BANKNO, which
    // is the column the comparison uses.
    connection().exec("INSERT INTO daesang (NAME, BANKNO) VALUES (" + connection().quote(c.stored) +
                      ", " + connection().quote(c.stored) + ")");
    // The case that stores trailing blanks expects them back. This holds only if NAME keeps
    // trailing blanks, as a VARCHAR column does and a CHAR column, stripped on retrieval, does
    // not.
    EXPECT_EQ(single("SELECT NAME FROM daesang"), c.stored) << c.label;
    Result match = connection().query("SELECT COUNT(*) FROM daesang WHERE bankno = " +
                                      connection().quote(c.probe));
    ASSERT_TRUE(match.next());
    // "1" means the probe matched the stored row and "0" means it did not.
    EXPECT_EQ(match.value(0), c.equal ? "1" : "0") << c.label;
  }
}

// The notice handlers leave some columns out; the row must still be stored.
TEST_F(SchemaTest, NoticeRowsStoreWithoutResponseCodeMessageCodeOrCommonArea) {
  struct Case {
    const char* table;
    std::string insert;
    bool writesMessageCode;
  };
  // Each insert leaves out ERRCODE and COMMON_DUMMY, and all but v_deposit leave out UP_GUBUNCODE.
  // Those columns must accept a missing value and hold NULL. The tables differ per case, so no
  // clearing is needed between rounds.
  const std::vector<Case> cases = {
      {"deposit",
       "INSERT INTO DEPOSIT (Service, SeqNo, BankID, DEPOSIT_SendDate, ORG_SEQNO, Name) "
       "VALUES ('QX2', 000123, '20', '20240105', '000041', 'x')",
       false},
      {"v_deposit",
       "INSERT INTO V_DEPOSIT (SERVICE, SEQNO, BANKID, DEPOSIT_SENDDATE, ORG_SEQNO, up_gubuncode) "
       "VALUES ('VAS', 000123, '21', '20240105', '000041', '0200900')",
       true},
      {"draft",
       "INSERT INTO DRAFT (Service, SeqNo, BankID, DRAFT_SENDDATE, ORG_SEQNO) "
       "VALUES ('QX2', 000123, '20', '20240105', '000041')",
       false},
      {"ta_iche_err",
       "INSERT INTO TA_ICHE_ERR (Service, SeqNo, BankID, ERR_SendDate, BANK_SEQNO, ORG_SEQNO) "
       "VALUES ('QX2', 000123, '20', '20240105', '000041', '000007')",
       false},
  };
  for (const Case& c : cases) {
    // exec returns the affected row count, and 1 means the row was stored.
    ASSERT_EQ(connection().exec(c.insert), 1u) << c.insert;
    Result row = connection().query(
        std::string("SELECT SEQNO, ERRCODE, COMMON_DUMMY, UP_GUBUNCODE FROM ") + c.table);
    ASSERT_TRUE(row.next()) << c.table;
    // The unquoted 000123 is the number 123, so it reads back as "123".
    EXPECT_EQ(row.value("SEQNO"), "123") << c.table;
    EXPECT_TRUE(row.isNull("ERRCODE")) << c.table;
    EXPECT_TRUE(row.isNull("COMMON_DUMMY")) << c.table;
    // Only v_deposit writes up_gubuncode. There the column must hold the value, and elsewhere it
    // must be NULL.
    EXPECT_EQ(row.isNull("UP_GUBUNCODE"), !c.writesMessageCode) << c.table;
  }
}

// Two writers that both find no row for today must not start two counters.
TEST_F(SchemaTest, MessageNumberCounterHoldsOneRowPerDay) {
  // The two spellings of the table and column names also rely on case-insensitive identifiers. The
  // second insert for the same day must be rejected with 1062, MySQL's duplicate-entry error,
  // which requires a unique key on the date.
  connection().exec("INSERT INTO DescAlloc (MaxDescNo, DescDate) Values (1,'20240105')");
  try {
    connection().exec("insert into descalloc(maxdescno, descdate) values(5,'20240105')");
    // This line is reached only if the duplicate row was accepted. A rejection throws Error and
    // jumps to the catch.
    ADD_FAILURE() << "second row for the same day accepted";
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), 1062u) << e.what();
  }
  // A row for another day must be accepted. It also starts at 1, so the update below proves that
  // the date condition alone picks the row.
  connection().exec("INSERT INTO DescAlloc (MaxDescNo, DescDate) Values (1,'20240106')");
  // The conditional increment must touch exactly one row: the 20240105 counter goes from 1 to 2.
  EXPECT_EQ(connection().exec("update descalloc set maxdescno = maxdescno + 1 where MaxDescNo = 1 "
                              "and descDate = '20240105'"),
            1u);
  EXPECT_EQ(single("select maxdescno from descalloc where descdate = '20240105'"), "2");
}

// The option seeds, the payee migration and the counter copy insert without a column list.
TEST_F(SchemaTest, InsertsWithoutColumnListFillColumnsInOrder) {
  struct Case {
    std::string insert;
    std::string select;
    std::vector<std::string> expected;
  };
  // Without a column list, values fill the columns by position. Each table must have exactly these
  // columns in this order: three for opt, seven for daesang and two for descalloc. opt's empty
  // contents must read back as an empty string.
  const std::vector<Case> cases = {
      {" Insert into OPT values('PASS_CHK', 0, '')",
       "SELECT id, value, contents FROM opt",
       {"PASS_CHK", "0", ""}},
      {"INSERT INTO daesang VALUES( 'KIM', '1002003004', '20', '7001011234567', '010', '1234', "
       "'5678' )",
       "SELECT NAME, BANKNO, BANKID, RESIDENTNO, TelNo_1, TelNo_2, TelNo_3 FROM daesang",
       {"KIM", "1002003004", "20", "7001011234567", "010", "1234", "5678"}},
      {"INSERT INTO descalloc VALUES (17, '20240105')",
       "SELECT maxdescno, descdate FROM descalloc",
       {"17", "20240105"}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(connection().exec(c.insert), 1u) << c.insert;
    Result row = connection().query(c.select);
    ASSERT_TRUE(row.next()) << c.select;
    // Guards the loop below. A select returning fewer fields than expected fails here instead of
    // indexing past the row.
    ASSERT_EQ(row.fieldCount(), c.expected.size()) << c.select;
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(row.value(i), c.expected[i]) << c.select << " column " << i;
    }
  }
}

// Every column that a statement names, per table. Request tables also carry the common header.
TEST_F(SchemaTest, ColumnsNamedByStatementsExist) {
  // The common header columns, prepended for every case marked as a request.
  const std::string header =
      "SendDate, SendTime, Service, SeqNo, SendID, RecvID, FirmID, BankID, USERID, SendFlag, "
      "ErrCode, Dummy, sr_flag, COMMON_DUMMY, up_gubuncode, ReceiveDate, ReceiveTime";
  struct Case {
    const char* table;
    bool request;
    std::string columns;
  };
  const std::vector<Case> cases = {
      {"config", false,
       "SERVERIP, NORVAID, TRANSPORT, RECVPORT, TRANSTIME, RECVTIME, OPT, REGDATE, SERVICEDIV, "
       "UP_SERVERIP, UP_TRANSPORT"},
      {"bank", false,
       "BANKID, MOBANKNO, BankName, FIRMID, SUMFLAG, REGDATE, SENDNAME, PASSWD, DBLPASSWD, "
       "TR_GUBUNCODE, RECVID"},
      {"allbank", false, "bankid, bankname"},
      {"error", false, "BANKID, ERRCODE, ERRCONTENTS"},
      {"users", false, "USERID, PWD, AUTHORCODE, USERNAME, REGDATE"},
      {"authority", false, "AUTHORCODE, AUTHORCONTENTS"},
      {"secucard", false, "BankId, No, Code"},
      {"daesang_old", false, "NAME, BankNo, BankId, ReSiDentNo"},
      {"convertg_s", false,
       "TITLE, BANKIDS, BANKIDN, BANKNOS, BANKNON, MONEYS, MONEYN, CINFOS, CINFON, SNAMES, "
       "SNAMEN, GUBUNS, GUBUNN"},
      {"convertj_s", false,
       "TITLE, BANKIDS, BANKIDN, BANKNOS, BANKNON, JUMONEYS, JUMONEYN, BJUMONEYS, BJUMONEYN, "
       "MONEYS, MONEYN, SNAMES, SNAMEN, GUBUNS, GUBUNN, JUMINS, JUMINN, CINFOS, CINFON"},
      {"startcms", false, "BANKID, FIRMID, SENDID, RECVID, RECEIVEDATE, RECEIVETIME, OPENSTAT"},
      {"giche", true,
       "CFMID, MoBankNo, PassWd, Boki, Gubun, Price, Sign, Remain, TRANS_BankID, BankNo, Fee, "
       "CmsCode, Name, TaProcNo, TaErrFee, TaErrPrice, TaErrMoney"},
      {"cmsjiche103", true,
       "CFMID, MoBankNo, PassWd, Boki, Gubun, Price, Sign, Remain, TRANS_BankID, BankNo, Fee, "
       "CmsCode, Name, TaProcNo, JuminNo, JuFlag, JuMoney, nonJuMoney"},
      {"icheresult", true,
       "ICHE_SendDate, org_seqno, MoBankNo, TRANS_BankID, BankNo, Gubun, Price, ProcTime, Fee, "
       "CmsCode, Name, SubSeq, ProcResult, TaProcNo"},
      {"icheresult_103", true,
       "ICHE_SendDate, ORG_SEQNO, MoBankNo, TRANS_BankID, BankNo, Dummy1, Price, ProcTime, Fee, "
       "CmsCode, Name, SubSeq, ProcResult, TaProcNo, JuminNo, JuFlag, JuMoney, nonJuMoney, "
       "Dummy2"},
      {"amt_search", true, "BankNo, Sign, JanWon, Param1, Param2, Param3, AbleWon"},
      {"ta_name_search", true,
       "MoBankNo, MoPassWd, MoBoki, NotUse1, Price, NotUse2, NotUse3, TRANS_BankID, BankNo, Fee, "
       "NotUse4, Name, NotUse5, RRNoCheck"},
      {"trsum", true,
       "MoBankNo, TotalCnt, TotalGum, InOkCnt, InOkGum, InErrCnt, InErrGum, TaOkCnt, TaOkGum, "
       "TaErrCnt, TaErrGum, Fee, InSuCnt, InSuGum, InSuErrCnt, InSuErrGum, TrGubun, SelectArea1"},
      {"tcount_search", true,
       "SearchDate, DepositCnt, BGDataCnt, TaErrCnt, Dummy1, Dummy2, Dummy3, Dummy4, Dummy5, "
       "Dummy6, Dummy7, Dummy8, Dummy9, Dummy10"},
      {"sms_trans", true, "TranSeqNo, RecvName, RecvTelNo, SendTelNo, ReserveDate, Message"},
      {"vas_trsum", true,
       "TransDate, GiKwanCode, Ibgum_Tot_gun, Ibgum_tot_money, Ibgum_cnl_gun, Ibgum_cnl_money, "
       "Chul_tot_gun, Chul_tot_money, Chul_cnl_gun, Chul_cnl_money, Fee_gun, Fee_Money"},
      {"v_deposit_order", true,
       "Deposit_SendDate, Org_SeqNo, MOBANKNO, Gubun, InBankID, Price, Sign, Remain, BrCode, "
       "Name, JAGI, GAGAE, V_BANKNO, JUMINNO, INTIME, ORG_DATE, ORG_NO"},
      {"draft_order", true,
       "DRAFT_SENDDATE, ORG_SEQNO, GUBUN, BANKNO, IBGUMCODE, DRAFTNO, DRAFTKIND, DRAFTMONEY, "
       "PUB_NAME, DEP_NAME, SUTAK_DATE, MANKI_DATE, PAY_BANKNAME, PAY_DEPARTNAME, DangTa_gubun, "
       "GYULJE_BANKNO, TRANS_DEPART, SELECTAREA1, SELECTAREA2"},
      {"ta_iche_order", true,
       "TA_ICHE_SendDate, ORG_SEQNO, BANK_SEQNO, MoBankNo, TRANS_BankID, BankNo, Gubun, Price, "
       "ProcTime, Fee, CmsCode, Name, SubSeq, ProcResult, TaProcNo"},
      {"ta_iche_err", false,
       "SERVICE, SEQNO, SENDID, RECVID, FIRMID, BANKID, SENDFLAG, ERRCODE, ERR_SENDDATE, "
       "BANK_SEQNO, ORG_SEQNO, MOBANKNO, TRANS_BANKID, BANKNO, GUBUN, PRICE, PROCTIME, FEE, "
       "CMSCODE, NAME, SUBSEQ, PROCRESULT, TAPROCNO, DUMMY, RECEIVETIME, RECEIVEDATE, "
       "COMMON_DUMMY, UP_GUBUNCODE"},
  };
  for (const Case& c : cases) {
    // ta_iche_err is not marked as a request because its list already names its header-like
    // columns itself.
    const std::string columns = c.request ? header + ", " + c.columns : c.columns;
    // LIMIT 0 returns no rows, so only name resolution is tested. Any unknown column or table
    // makes the query throw.
    EXPECT_NO_THROW(connection().query("SELECT " + columns + " FROM " + c.table + " LIMIT 0"))
        << c.table;
  }
}

// A column must hold everything written into it: message fields stored after their shift codes
// are stripped take the whole field, and values copied from another table take its width.
TEST_F(SchemaTest, ColumnsHoldTheWidestValueWrittenIntoThem) {
  struct Fixed {
    const char* table;
    const char* column;
    int bytes;
  };
  // Minimum widths in bytes, from the widest value written after shift codes are stripped. For
  // example, sms_trans.Message must take 81.
  const std::vector<Fixed> fixed = {
      {"draft", "PUB_NAME", 16},          {"draft", "DEP_NAME", 16},
      {"draft", "PAY_BANKNAME", 8},       {"draft", "PAY_DEPARTNAME", 12},
      {"draft_order", "PAY_BANKNAME", 8}, {"ta_iche_err", "NAME", 16},
      {"ta_iche_order", "Name", 16},      {"sms_trans", "Message", 81},
  };
  for (const Fixed& f : fixed) {
    EXPECT_GE(width(f.table, f.column), f.bytes) << f.table << "." << f.column;
  }
  struct Copied {
    const char* table;
    const char* column;
    const char* fromTable;
    const char* fromColumn;
  };
  const std::vector<Copied> copied = {
      {"startcms", "FIRMID", "bank", "FIRMID"},      {"vas_trsum", "FirmID", "bank", "FIRMID"},
      {"vas_trsum", "GiKwanCode", "bank", "FIRMID"}, {"sms_trans", "RecvName", "daesang", "NAME"},
      {"giche", "CFMID", "users", "USERID"},         {"giche", "USERID", "users", "USERID"},
  };
  // The target must be at least as wide as its source column, so a copied value is never cut
  // short.
  for (const Copied& c : copied) {
    EXPECT_GE(width(c.table, c.column), width(c.fromTable, c.fromColumn))
        << c.table << "." << c.column << " from " << c.fromTable << "." << c.fromColumn;
  }
}

}  // namespace
}  // namespace kovo
