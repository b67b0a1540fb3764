// The statement texts of database maintenance: the INSERT builders against their column lists,
// the delete builder, ReplaceAll, the failure lines and the fallback UPDATEs.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "admin/copy/copy_statements.h"
#include "admin/copy/copy_tables.h"
#include "admin/copy/delete_builder.h"
#include "admin/copy/failure_line.h"
#include "admin/copy/insert_builder.h"
#include "admin/copy/replace_all.h"
#include "admin/maintenance/run_progress.h"
#include "platform/text.h"

namespace kovo::admin {
namespace {

// A single shared object, so every builder escapes the same way; the expected texts below assume
// backslash escapes, as in '2\'0'.
const db::Connection& Quoting() {
  static const db::Connection connection;  // never opened: escapes by latin1 rules
  return connection;
}

// One entry per builder. builder must equal TableCopy::builder, and table keeps the builder's own
// spelling and case, as in "convertj_S" or "CMSJICHE103".
struct BuilderCase {
  const char* builder;
  const char* table;    // as the builder writes it
  // A column such as "SeqNo#" must take its value bare, as in 12 and not '12'.
  const char* columns;  // in order; '#' marks a value written without quotes
};

// The builders' tables and columns as the system lists them.
const std::vector<BuilderCase>& BuilderCases() {
  static const std::vector<BuilderCase> cases = {
      {"MakeInsertConfig", "config",
       "SERVERIP, NORVAID, TRANSPORT, RECVPORT, TRANSTIME, RECVTIME, OPT, REGDATE, SERVICEDIV, "
       "UP_SERVERIP, up_TRANSport"},
      {"MakeInsertBank", "bank",
       "BANKID, MOBANKNO, BankName, FIRMID, SUMFLAG, REGDATE, SENDNAME, PASSWD, DBLPASSWD, "
       "TR_GUBUNCODE, RECVID"},
      {"MakeInsertAllBank", "allbank", "bankid, bankname"},
      {"MakeInsertConvertG", "convertg",
       "TITLE, BANKidS#, BANKidN#, BANKNOS#, BANKNON#, MONEYS#, MONEYN#, CINFOS#, CINFON#, "
       "SNAMES#, SNAMEN#, GUBUNS#, GUBUNN#"},
      {"MakeInsertConvertGS", "convertg_s",
       "TITLE, BANKIDS#, BANKIDN#, BANKNOS#, BANKNON#, MONEYS#, MONEYN#, CINFOS#, CINFON#, "
       "SNAMES#, SNAMEN#, GUBUNS#, GUBUNN#"},
      {"MakeInsertConvertJ", "convertj",
       "TITLE, BANKIDS#, BANKIDN#, BANKNOS#, BANKNON#, JUMONEYS#, JUMONEYN#, BJUMONEYS#, "
       "BJUMONEYN#, MONEYS#, MONEYN#, SNAMES#, SNAMEN#, GUBUNS#, GUBUNN#, JUMINS#, JUMINN#, "
       "CINFOS#, CINFON#"},
      {"MakeInsertConvertJS", "convertj_S",
       "TITLE, BANKIDS#, BANKIDN#, BANKNOS#, BANKNON#, JUMONEYS#, JUMONEYN#, BJUMONEYS#, "
       "BJUMONEYN#, MONEYS#, MONEYN#, SNAMES#, SNAMEN#, GUBUNS#, GUBUNN#, JUMINS#, JUMINN#, "
       "CINFOS#, CINFON#"},
      {"MakeInsertDaesang", "daesang", "name, bankno, bankid, residentno"},
      {"MakeInsertUsers", "users", "USERID, PWD, AUTHORCODE, USERNAME, REGDATE"},
      {"MakeInsertGiche", "giche",
       "SendDate, SendTime, Service, SeqNo#, SendID, RecvID, FirmID, BankID, USERID, CFMID, "
       "SendFlag, MoBankNo, PassWd, Boki, Gubun, Price, Sign, Remain, TRANS_BankID, BankNo, Fee, "
       "CmsCode, Name, TaProcNo, TaErrFee, TaErrPrice, TaErrMoney, Dummy, sr_flag, up_gubuncode, "
       "COMMON_DUMMY, Errcode"},
      {"MakeInsertJiche102", "cmsjiche102",
       "SendDate, SendTime, Service, SeqNo#, SendID, RecvID, FirmID, BankID, USERID, CFMID, "
       "SendFlag, bankNo, PassWd, Boki, Gubun, Price, Sign, Remain, TRANS_BankID, MoBankNo, Fee, "
       "CmsCode, Name, TaProcNo, JuminNo, JuFlag, JuMoney, nonJuMoney, Dummy, sr_flag, "
       "up_gubuncode, COMMON_DUMMY, Errcode"},
      {"MakeInsertJiche103", "CMSJICHE103",
       "SendDate, SendTime, Service, SeqNo#, SendID, RecvID, FirmID, BankID, USERID, CFMID, "
       "SendFlag, MoBankNo, PassWd, Boki, Gubun, Price, Sign, Remain, TRANS_BankID, BankNo, Fee, "
       "CmsCode, Name, TaProcNo, JuminNo, JuFlag, JuMoney, nonJuMoney, Dummy, sr_flag, "
       "up_gubuncode, COMMON_DUMMY, Errcode"},
      {"MakeInsertIcheResult", "Icheresult",
       "SendDate, SendTime, Service, SeqNo#, SendID, RecvID, FirmID, BankID, USERID, SendFlag, "
       "ICHE_SendDate, org_seqno, MoBankNo, TRANS_BankID, BankNo, Gubun, Price, ProcTime, Fee, "
       "CmsCode, Name, SubSeq, ProcResult, TaProcNo, Dummy, sr_flag, COMMON_DUMMY, "
       "up_gubuncode, Errcode"},
      {"MakeInsertIcheResult102", "icheresult_102",
       "SendDate, SendTime, Service, SeqNo#, SendID, RecvID, FirmID, BankID, USERID, SendFlag, "
       "ERRCODE, ICHE_SendDate, ORG_SEQNO, BankNo, TRANS_BankID, MoBankNo, Dummy1, Price, "
       "ProcTime, Fee, CmsCode, Name, SubSeq, ProcResult, TaProcNo, JuminNo, JuFlag, JuMoney, "
       "nonJuMoney, Dummy2, up_gubuncode, sr_flag, COMMON_DUMMY"},
      {"MakeInsertAmtSearch", "amt_search",
       "SendDate, SendTime, Service, SeqNo#, SendID, RecvID, FirmID, BankID, USERID, SendFlag, "
       "BankNo, Sign, JanWon, Param1, Param2, Param3, AbleWon, Dummy, sr_flag, COMMON_DUMMY, "
       "up_gubuncode"},
      {"MakeInsertTaNameSearch", "TA_NAME_SEARCH",
       "SendDate, SendTime, Service, SeqNo#, SendID, RecvID, FirmID, BankID, USERID, SendFlag, "
       "MoBankNo, MoPassWd, MoBoki, NotUse1, Price, NotUse2, NotUse3, TRANS_BankID, BankNo, Fee, "
       "NotUse4, Name, NotUse5, RRNoCheck, Dummy, sr_flag, COMMON_DUMMY, up_gubuncode, "
       "RECEIVEDATE, RECEIVETIME"},
      {"MakeInsertTrsum", "Trsum",
       "SendDate, SendTime, Service, SeqNo#, SendID, RecvID, FirmID, BankID, USERID, SendFlag, "
       "ERRCODE, MoBankNo, TotalCnt, TotalGum, InOkCnt, InOkGum, InErrCnt, InErrGum, TaOkCnt, "
       "TaOkGum, TaErrCnt, TaErrGum, Fee, InSuCnt, InSuGum, InSuErrCnt, InSuErrGum, TrGubun, "
       "SelectArea1, Dummy, sr_flag, COMMON_DUMMY, up_gubuncode"},
      {"MakeInsertDraftOrder", "DRAFT_ORDER",
       "SendDate, SendTime, Service, SeqNo#, SendID, RecvID, FirmID, BankID, USERID, SendFlag, "
       "DRAFT_SENDDATE, ORG_SEQNO, GUBUN, BANKNO, IBGUMCODE, DRAFTNO, DRAFTKIND, DRAFTMONEY, "
       "PUB_NAME, DEP_NAME, SUTAK_DATE, MANKI_DATE, PAY_BANKNAME, PAY_DEPARTNAME, DangTa_gubun, "
       "GYULJE_BANKNO, TRANS_DEPART, SELECTAREA1, SELECTAREA2, DUMMY, sr_flag, COMMON_DUMMY, "
       "up_gubuncode, RECEIVEDATE, RECEIVETIME"},
      {"MakeInsertDepositOrder", "DEPOSIT_ORDER",
       "SendDate, SendTime, Service, SeqNo#, SendID, RecvID, FirmID, BankID, USERID, SendFlag, "
       "DEPOSIT_SendDate, ORG_SEQNO, MOBANKNO, Gubun, InBankID, Price, Sign, Remain, BrCode, "
       "Name, NoteNo, Param1, Param2, Param3, InCode, InTime, InDate, Dummy, sr_flag, "
       "COMMON_DUMMY, up_gubuncode, RECEIVEDATE, RECEIVETIME"},
      {"MakeInsertTaIcheOrder", "TA_ICHE_ORDER",
       "SendDate, SendTime, Service, SeqNo#, SendID, RecvID, FirmID, BankID, USERID, SendFlag, "
       "errcode, TA_ICHE_SendDate, ORG_SEQNO, BANK_SEQNO, MoBankNo, TRANS_BankID, BankNo, "
       "Gubun, Price, ProcTime, Fee, CmsCode, Name, SubSeq, ProcResult, TaProcNo, Dummy, "
       "sr_flag, COMMON_DUMMY, up_gubuncode, receivedate, receivetime"},
      {"MakeInsertDraft", "draft",
       "SERVICE, SEQNO#, SENDID, RECVID, FIRMID, BANKID, SENDFLAG, ERRCODE, DRAFT_SENDDATE, "
       "ORG_SEQNO, GUBUN, BANKNO, IBGUMCODE, DRAFTNO, DRAFTKIND, DRAFTMONEY, PUB_NAME, "
       "DEP_NAME, SUTAK_DATE, MANKI_DATE, PAY_BANKNAME, PAY_DEPARTNAME, DANGTA_GUBUN, "
       "GYULJE_BANKNO, TRANS_DEPART, SELECTAREA1, SELECTAREA2, DUMMY, RECEIVETIME, RECEIVEDATE, "
       "COMMON_DUMMY, UP_GUBUNCODE"},
      {"MakeInsertDeposit", "deposit",
       "SERVICE, SEQNO#, SENDID, RECVID, FIRMID, BANKID, SENDFLAG, ERRCODE, DEPOSIT_SENDDATE, "
       "ORG_SEQNO, MOBANKNO, GUBUN, INBANKID, PRICE, SIGN, REMAIN, BRCODE, NAME, NOTENO, "
       "PARAM1, PARAM2, PARAM3, INCODE, INTIME, INDATE, DUMMY, RECEIVETIME, RECEIVEDATE, "
       "COMMON_DUMMY, UP_GUBUNCODE"},
      {"MakeInsertTaIcheErr", "ta_iche_err",
       "SERVICE, SEQNO#, SENDID, RECVID, FIRMID, BANKID, SENDFLAG, ERRCODE, ERR_SENDDATE, "
       "BANK_SEQNO, ORG_SEQNO, MOBANKNO, TRANS_BANKID, BANKNO, GUBUN, PRICE, PROCTIME, FEE, "
       "CMSCODE, NAME, SUBSEQ, PROCRESULT, TAPROCNO, DUMMY, RECEIVETIME, RECEIVEDATE, "
       "COMMON_DUMMY, UP_GUBUNCODE"},
  };
  return cases;
}

// Returns nullptr when no table has this builder name, which the test asserts against, so a
// renamed builder fails the test instead of being dereferenced.
const TableCopy* FindBuilder(const std::string& builder) {
  for (const TableCopy* table : kCopyTables) {
    if (table->builder == builder) return table;
  }
  return nullptr;
}

// Each builder writes its table and its columns in order, the values of '#' columns bare and
// every other value quoted.
TEST(InsertBuilderTest, EveryBuilderWritesItsColumnsInOrder) {
  // Each column k, counted from 1, gets the value "k" if bare and "vk" otherwise. For allbank this
  // gives values {"v1", "v2"} and the expected text "insert into `allbank` (`bankid`, `bankname`)
  // values ('v1', 'v2')".
  for (const BuilderCase& expected : BuilderCases()) {
    SCOPED_TRACE(expected.builder);
    const TableCopy* table = FindBuilder(expected.builder);
    ASSERT_NE(table, nullptr);

    std::vector<std::string> values;
    std::string columns;
    std::string written;
    std::istringstream list(expected.columns);
    // std::ws skips the blank after each comma and getline reads up to the next comma or the end,
    // so "bankid, bankname" yields "bankid" and then "bankname".
    for (std::string column; std::getline(list >> std::ws, column, ',');) {
      const bool bare = column.back() == '#';
      if (bare) column.pop_back();
      // Every value is distinct, so a builder that swaps two columns puts a value in the wrong
      // position and fails.
      const std::string value = std::to_string(values.size() + 1);
      values.push_back(bare ? value : "v" + value);
      columns += (columns.empty() ? "`" : ", `") + column + "`";
      written += (written.empty() ? "" : ", ") + (bare ? value : "'v" + value + "'");
    }

    EXPECT_EQ(MakeInsert(*table, values, Quoting()), std::string("insert into `") + expected.table +
                                                         "` (" + columns + ") values (" + written +
                                                         ")");
  }
}

// The quote in "2'0" becomes \' and the backslash in "a\b" is doubled, so the whole injected text
// stays inside a single literal.
TEST(InsertBuilderTest, ValuesCannotChangeTheStatement) {
  EXPECT_EQ(MakeInsert(kAllBankCopy, std::vector<std::string>{"2'0", "a\\b'); drop table x;--"},
                       Quoting()),
            "insert into `allbank` (`bankid`, `bankname`) values ('2\\'0', "
            "'a\\\\b\\'); drop table x;--')");
  // A bare value that is not digits never reaches the text; nor does a wrong count of values.
  std::vector<std::string> convert(13, "1");
  // Index 3 of convertg is BANKNOS, a bare column. An empty value, a sign, a decimal point and a
  // leading blank are all refused, so only plain digits pass.
  for (const char* bad : {"", "1 OR 1=1", "-1", "1.5", " 1"}) {
    SCOPED_TRACE(bad);
    convert[3] = bad;
    EXPECT_THROW(MakeInsert(kConvertGCopy, convert, Quoting()), RefusedValue);
  }
  // allbank has two columns, and a single value is refused with invalid_argument, a different
  // exception from RefusedValue.
  EXPECT_THROW(MakeInsert(kAllBankCopy, std::vector<std::string>{"20"}, Quoting()),
               std::invalid_argument);
}

TEST(InsertBuilderTest, BatchRowsKeepNullAsNull) {
  // According to the expected text, the column built with true is written bare (7, 8) and the
  // other is quoted.
  const CopyColumn columns[] = {{"a"}, {"n", true}};
  const RowValues first{std::string("x"), std::string("7")};
  // std::nullopt is written as a bare NULL, even in a quoted column.
  const RowValues second{std::nullopt, std::string("8")};
  const RowValues* const rows[] = {&first, &second};
  // The backtick in the table name is doubled, and each row becomes its own parenthesized group
  // separated by ", ".
  EXPECT_EQ(InsertText("t`1", columns, rows, Quoting()),
            "insert into `t``1` (`a`, `n`) values ('x', 7), (NULL, 8)");
}

TEST(DeleteBuilderTest, ShapeFollowsTheColumnsGiven) {
  struct Case {
    const char* col1;
    const char* val1;
    const char* col2;
    const char* val2;
    const char* expected;
  };
  // With both columns given, the builder writes a >= and <= range, even for empty values. With
  // only the second column, it writes a strict < on its value. Without the second column there is
  // no WHERE at all, so the whole table is deleted. Values are escaped and backticks in column
  // names are doubled.
  const Case cases[] = {
      {"SENDDATE", "20240101", "SENDDATE", "20240131",
       "delete from `GICHE` where `SENDDATE`>='20240101' and   `SENDDATE`<='20240131'"},
      {"SENDDATE", "", "SENDDATE", "",
       "delete from `GICHE` where `SENDDATE`>='' and   `SENDDATE`<=''"},
      {"", "20240101", "SENDDATE", "20240131", "delete from `GICHE` where `SENDDATE` < '20240131'"},
      {"SENDDATE", "20240101", "", "20240131", "delete from `GICHE`"},
      {"", "", "", "", "delete from `GICHE`"},
      {"SENDDATE", "x' or '1'='1", "SEND`DATE", "y",
       "delete from `GICHE` where `SENDDATE`>='x\\' or \\'1\\'=\\'1' and   `SEND``DATE`<='y'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // The three blanks after "and" belong to the produced text and must match exactly.
    EXPECT_EQ(MakeDeleteSql("GICHE", c.col1, c.val1, c.col2, c.val2, Quoting()), c.expected);
  }
}

TEST(ReplaceAllTest, ReplacesLeftToRightWithoutOverlap) {
  struct Case {
    const char* text;
    const char* oldText;
    const char* newText;
    const char* expected;
  };
  // The C++ text "C:\\\\Program\\ext.exe" holds three backslashes, and each one is doubled. An
  // empty search text leaves the text unchanged. After a match the scan resumes past it, so "aaa"
  // with "aa" gives "ba". Replaced text is not scanned again, so "abab" grows only to "abababab".
  const Case cases[] = {
      {"C:\\\\Program\\ext.exe", "\\", "\\\\", "C:\\\\\\\\Program\\\\ext.exe"},
      {"abc", "", "x", "abc"},
      {"aaa", "aa", "b", "ba"},
      {"abab", "ab", "abab", "abababab"},
      {"", "a", "b", ""},
      {"xyz", "q", "r", "xyz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ReplaceAll(c.text, c.oldText, c.newText), c.expected);
  }
}

TEST(FailureLineTest, DatedLinesLineUpTheirNumbers) {
  struct Case {
    const TableCopy& table;
    CopyDirection direction;
    const char* number;
    const char* date;
    std::string expected;  // UTF-8
  };
  // The padding lines numbers up by cp949 byte width: each Hangul syllable is two bytes, so
  // "(일반이체)" takes 8 label bytes plus 15 blanks and "(주류수납이체결과조회)" 20 bytes plus 3, both 23. The
  // draft table uses 통지번호 and 통지전송일 labels, and numbers keep their leading zeros. Tables without a
  // number get no padding and no tail.
  const Case cases[] = {
      {kGicheCopy, CopyDirection::kBackup, "12", "20240105",
       "백업 실패(일반이체)" + std::string(15, ' ') + "전문번호 : 12  전문전송일 : 20240105"},
      {kIcheResult102Copy, CopyDirection::kBackup, "7", "20240105",
       "백업 실패(주류수납이체결과조회)   전문번호 : 7  전문전송일 : 20240105"},
      {kAmtSearchCopy, CopyDirection::kRestore, "3", "20240201",
       "복구 실패(잔액조회)" + std::string(15, ' ') + "전문번호 : 3  전문전송일 : 20240201"},
      {kDraftCopy, CopyDirection::kRestore, "000031", "20240201",
       "복구 실패(보관어음통지)" + std::string(11, ' ') +
           "통지번호 : 000031  통지전송일 : 20240201"},
      {kDepositOrderCopy, CopyDirection::kBackup, "5", "20240201",
       "백업 실패(예금거래명세결번요구)   전문번호 : 5  전문전송일 : 20240201"},
      {kAllBankCopy, CopyDirection::kRestore, "", "", "복구 실패(모든은행)"},
      {kBankCopy, CopyDirection::kBackup, "", "", "백업 실패(거래은행)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // Expectations are written in UTF-8 and converted, so FailureLine must return cp949 bytes.
    EXPECT_EQ(FailureLine(c.table, c.direction, c.number, c.date), text::toCp949(c.expected));
  }
  // The _cp949 literal compares against cp949 bytes as well.
  EXPECT_EQ(CounterFailureLine(CopyDirection::kBackup), "백업 실패(전문생성테이블)"_cp949);
  EXPECT_EQ(CounterFailureLine(CopyDirection::kRestore), "복구 실패(전문생성테이블)"_cp949);
}

// The fallback UPDATE: a backup makes the backup's row a copy of the live one, a restore
// refreshes the listed columns of a row whose state is not further along.
TEST(CopyStatementsTest, FallbackUpdates) {
  // Builds a row with one entry per copied column, all NULL, then sets each named column to its
  // value, or to NULL when given nullptr. A name that matches no column changes nothing, so a
  // misspelled name leaves that column NULL.
  const auto row = [](const TableCopy& table,
                      std::vector<std::pair<const char*, const char*>> set) {
    const std::vector<CopyColumn> columns = CopiedColumns(table);
    RowValues values(columns.size());
    for (const auto& [name, value] : set) {
      for (std::size_t i = 0; i < columns.size(); ++i) {
        if (SameColumnName(columns[i].name, name)) {
          values[i] = value ? std::optional<std::string>(value) : std::nullopt;
        }
      }
    }
    return values;
  };
  const RowValues giche =
      row(kGicheCopy,
          {{"SeqNo", "12"}, {"SendDate", "20240105"}, {"Errcode", "0000"}, {"sr_flag", "2"}});
  // A restore sets only Errcode and sr_flag and matches the identity with <=>, so NULL identity
  // values still match. SeqNo is compared bare and SendDate quoted. The sr_flag guard skips a row
  // whose state is already past '2'.
  EXPECT_EQ(CopyStatements(kGicheCopy, CopyDirection::kRestore, Quoting()).refresh(giche),
            "UPDATE `giche` SET `Errcode` = '0000', `sr_flag` = '2' WHERE `SeqNo` <=> 12 AND "
            "`SendDate` <=> '20240105' AND (`sr_flag` IS NULL OR `sr_flag` <= '2')");
  // A backup copies every column: columns left unset are written as NULL, and the WHERE has only
  // the identity and no sr_flag guard.
  const std::string backup =
      CopyStatements(kGicheCopy, CopyDirection::kBackup, Quoting()).refresh(giche);
  // Only the start and end are pinned, not the full column list in between.
  EXPECT_TRUE(backup.starts_with("UPDATE `giche` SET `SendTime` = NULL, `Service` = NULL, "))
      << backup;
  EXPECT_TRUE(
      backup.ends_with(", `ReceiveTime` = NULL WHERE `SeqNo` <=> 12 AND `SendDate` <=> "
                       "'20240105'"))
      << backup;

  // The notice number is text: compared quoted, and the bank and firm belong to the identity.
  const RowValues failure = row(kTaIcheErrCopy, {{"ORG_SEQNO", "000123"},
                                                 {"BANK_SEQNO", "000007"},
                                                 {"ERR_SENDDATE", "20240105"},
                                                 {"BANKID", "20"},
                                                 {"FIRMID", "FIRM0001"},
                                                 {"ERRCODE", nullptr}});
  // ERRCODE given as nullptr is written as = NULL. The identity has five columns here, and
  // ORG_SEQNO stays quoted, so 000123 keeps its zeros.
  EXPECT_EQ(CopyStatements(kTaIcheErrCopy, CopyDirection::kRestore, Quoting()).refresh(failure),
            "UPDATE `TA_ICHE_ERR` SET `ERRCODE` = NULL WHERE `ORG_SEQNO` <=> '000123' AND "
            "`BANK_SEQNO` <=> '000007' AND `ERR_SENDDATE` <=> '20240105' AND `BANKID` <=> '20' "
            "AND `FIRMID` <=> 'FIRM0001'");

  // The one-row settings table is refreshed whole.
  const std::string config = CopyStatements(kConfigCopy, CopyDirection::kRestore, Quoting())
                                 .refresh(row(kConfigCopy, {{"SERVERIP", "10.0.0.1"}}));
  EXPECT_TRUE(config.starts_with("UPDATE `config` SET `SERVERIP` = '10.0.0.1', ")) << config;
  // Without a WHERE, the UPDATE covers every row of the table.
  EXPECT_EQ(config.find("WHERE"), std::string::npos) << config;
}

TEST(ProgressLogTest, LargeTablesLogEachStepAndTheirEnd) {
  std::vector<std::string> lines;
  // According to the expected lines, 100 is the step in rows between progress lines, and each line
  // is written through the callback.
  ProgressLog log([&lines](const std::string& line) { lines.push_back(line); }, 100);
  log.setPrefix("copy : ");
  // 0 and 50 stay below the first step; 100 logs; 150 does not; 250 logs because it has passed
  // 200. The "260 / 260" line is the table's end.
  for (std::uint64_t done : {0, 50, 100, 150, 250, 260}) log.report({"GICHE", done, 260});
  log.report({"BANK", 0, 3});  // ends GICHE; a small table says nothing
  log.report({"BANK", 3, 3});
  log.finish();
  // BANK, with 3 rows, logs nothing, not even at finish(), and every line carries the prefix.
  EXPECT_EQ(lines, (std::vector<std::string>{"copy : GICHE 100 / 260", "copy : GICHE 250 / 260",
                                             "copy : GICHE 260 / 260"}));
}

}  // namespace
}  // namespace kovo::admin
