/*
 * Describes, as constexpr TableCopy values, each table the copy engine handles: its columns in
 * order, which of them are bare (digits only), its range column, the identity that finds a target
 * row, the columns a restore UPDATE refreshes, and the columns shown in failure lines. Column
 * lists hold CopyColumn entries, while refresh sets and identities are separate lists of names
 * that CopyStatements resolves against the copied columns, throwing std::invalid_argument for a
 * name it cannot find. Request tables take their shared range, identity, refresh set and progress
 * column from RequestCopy. kCopyTables gathers the 24 descriptions, and a static_assert runs
 * IsWellFormed over each one at compile time.
 */
#pragma once
// Every table that backup and restore copy, as the one engine reads them. The counter table
// descalloc has rules of its own (CopyCounter) and is not listed here.

#include <array>
#include <string_view>

#include "admin/copy/table_copy.h"

namespace kovo::admin {

namespace copy_columns {

using C = CopyColumn;
// A second CopyColumn argument of true marks a bare column. CopyStatements rejects a row whose
// bare value is NULL or not digits, and compares a bare identity value without its leading zeros,
// so "007" and "7" give one key.
constexpr bool kBare = true;

// ---- settings tables

inline constexpr std::array kConfig{
    C{"SERVERIP"},   C{"NORVAID"},     C{"TRANSPORT"},    C{"RECVPORT"},
    C{"TRANSTIME"},  C{"RECVTIME"},    C{"OPT"},          C{"REGDATE"},
    C{"SERVICEDIV"}, C{"UP_SERVERIP"}, C{"up_TRANSport"},
};
// BANK rows are found by the pair BANKID and MOBANKNO (kBankIdentity), and the nine columns of
// kBankSet are every column here except that pair, so restore and backup refresh the same set.
inline constexpr std::array kBank{
    C{"BANKID"},   C{"MOBANKNO"}, C{"BankName"},  C{"FIRMID"},       C{"SUMFLAG"}, C{"REGDATE"},
    C{"SENDNAME"}, C{"PASSWD"},   C{"DBLPASSWD"}, C{"TR_GUBUNCODE"}, C{"RECVID"},
};
// Two columns, with bankid as the identity. A backup-direction CopyStatements for this table would
// refresh bankname alone, the only non-identity column.
inline constexpr std::array kAllBank{C{"bankid"}, C{"bankname"}};
// TITLE is the identity (kTitleIdentity) and the only column that is not bare, so every other
// value of a copied row must be digits. The twelve names of kConvertGSet are exactly the bare
// columns here.
inline constexpr std::array kConvertG{
    C{"TITLE"},          C{"BANKidS", kBare}, C{"BANKidN", kBare}, C{"BANKNOS", kBare},
    C{"BANKNON", kBare}, C{"MONEYS", kBare},  C{"MONEYN", kBare},  C{"CINFOS", kBare},
    C{"CINFON", kBare},  C{"SNAMES", kBare},  C{"SNAMEN", kBare},  C{"GUBUNS", kBare},
    C{"GUBUNN", kBare},
};
// The same thirteen names as kConvertG, except that it writes BANKIDS and BANKIDN where kConvertG
// writes BANKidS and BANKidN. The shared kConvertGSet must resolve against both spellings through
// SameColumnName.
inline constexpr std::array kConvertGS{
    C{"TITLE"},          C{"BANKIDS", kBare}, C{"BANKIDN", kBare}, C{"BANKNOS", kBare},
    C{"BANKNON", kBare}, C{"MONEYS", kBare},  C{"MONEYN", kBare},  C{"CINFOS", kBare},
    C{"CINFON", kBare},  C{"SNAMES", kBare},  C{"SNAMEN", kBare},  C{"GUBUNS", kBare},
    C{"GUBUNN", kBare},
};
// Used by both CONVERTJ and CONVERTJ_S. TITLE is again the identity and the one column that is not
// bare, and kConvertJSet names the other eighteen.
inline constexpr std::array kConvertJ{
    C{"TITLE"},           C{"BANKIDS", kBare},   C{"BANKIDN", kBare},
    C{"BANKNOS", kBare},  C{"BANKNON", kBare},   C{"JUMONEYS", kBare},
    C{"JUMONEYN", kBare}, C{"BJUMONEYS", kBare}, C{"BJUMONEYN", kBare},
    C{"MONEYS", kBare},   C{"MONEYN", kBare},    C{"SNAMES", kBare},
    C{"SNAMEN", kBare},   C{"GUBUNS", kBare},    C{"GUBUNN", kBare},
    C{"JUMINS", kBare},   C{"JUMINN", kBare},    C{"CINFOS", kBare},
    C{"CINFON", kBare},
};
// No column is bare, and DAESANG is keyless: a row is told apart only by all of its values
// together, through rowImage. Its copy therefore looks for an equal row instead of an identity,
// and it leaves an existing equal row as it is.
inline constexpr std::array kDaesang{C{"name"}, C{"bankno"}, C{"bankid"}, C{"residentno"}};
// Passed to DAESANG as its carried list, apart from kDaesang.
inline constexpr std::array kDaesangCarried{C{"TelNo_1"}, C{"TelNo_2"}, C{"TelNo_3"}};
// USERID is the identity (kUsersIdentity). kUsersSet names all five columns, so a restore UPDATE
// also sets USERID to the value it was matched on.
inline constexpr std::array kUsers{C{"USERID"}, C{"PWD"}, C{"AUTHORCODE"}, C{"USERNAME"},
                                   C{"REGDATE"}};

// ---- request tables

inline constexpr std::array kGiche{
    C{"SendDate"},     C{"SendTime"},   C{"Service"}, C{"SeqNo", kBare}, C{"SendID"},
    C{"RecvID"},       C{"FirmID"},     C{"BankID"},  C{"USERID"},       C{"CFMID"},
    C{"SendFlag"},     C{"MoBankNo"},   C{"PassWd"},  C{"Boki"},         C{"Gubun"},
    C{"Price"},        C{"Sign"},       C{"Remain"},  C{"TRANS_BankID"}, C{"BankNo"},
    C{"Fee"},          C{"CmsCode"},    C{"Name"},    C{"TaProcNo"},     C{"TaErrFee"},
    C{"TaErrPrice"},   C{"TaErrMoney"}, C{"Dummy"},   C{"sr_flag"},      C{"up_gubuncode"},
    C{"COMMON_DUMMY"}, C{"Errcode"},
};
// Holds bankNo at the twelfth place and MoBankNo at the twentieth, the reverse of kJiche103; the
// other thirty-one names stand in the same places in both lists.
inline constexpr std::array kJiche102{
    C{"SendDate"},     C{"SendTime"},     C{"Service"},    C{"SeqNo", kBare}, C{"SendID"},
    C{"RecvID"},       C{"FirmID"},       C{"BankID"},     C{"USERID"},       C{"CFMID"},
    C{"SendFlag"},     C{"bankNo"},       C{"PassWd"},     C{"Boki"},         C{"Gubun"},
    C{"Price"},        C{"Sign"},         C{"Remain"},     C{"TRANS_BankID"}, C{"MoBankNo"},
    C{"Fee"},          C{"CmsCode"},      C{"Name"},       C{"TaProcNo"},     C{"JuminNo"},
    C{"JuFlag"},       C{"JuMoney"},      C{"nonJuMoney"}, C{"Dummy"},        C{"sr_flag"},
    C{"up_gubuncode"}, C{"COMMON_DUMMY"}, C{"Errcode"},
};
// As in every request list, SeqNo is the one bare column. Together with SendDate it forms
// kRequestIdentity, so a row whose SeqNo is NULL or not digits fails bareValuesValid and cannot be
// named by identity.
inline constexpr std::array kJiche103{
    C{"SendDate"},     C{"SendTime"},     C{"Service"},    C{"SeqNo", kBare}, C{"SendID"},
    C{"RecvID"},       C{"FirmID"},       C{"BankID"},     C{"USERID"},       C{"CFMID"},
    C{"SendFlag"},     C{"MoBankNo"},     C{"PassWd"},     C{"Boki"},         C{"Gubun"},
    C{"Price"},        C{"Sign"},         C{"Remain"},     C{"TRANS_BankID"}, C{"BankNo"},
    C{"Fee"},          C{"CmsCode"},      C{"Name"},       C{"TaProcNo"},     C{"JuminNo"},
    C{"JuFlag"},       C{"JuMoney"},      C{"nonJuMoney"}, C{"Dummy"},        C{"sr_flag"},
    C{"up_gubuncode"}, C{"COMMON_DUMMY"}, C{"Errcode"},
};
// Holds both columns of kRequestSet, Errcode and sr_flag, in its own list; ReceiveDate and
// ReceiveTime come in as carried columns through kAnswerTimes.
inline constexpr std::array kIcheResult{
    C{"SendDate"},      C{"SendTime"},     C{"Service"},      C{"SeqNo", kBare}, C{"SendID"},
    C{"RecvID"},        C{"FirmID"},       C{"BankID"},       C{"USERID"},       C{"SendFlag"},
    C{"ICHE_SendDate"}, C{"org_seqno"},    C{"MoBankNo"},     C{"TRANS_BankID"}, C{"BankNo"},
    C{"Gubun"},         C{"Price"},        C{"ProcTime"},     C{"Fee"},          C{"CmsCode"},
    C{"Name"},          C{"SubSeq"},       C{"ProcResult"},   C{"TaProcNo"},     C{"Dummy"},
    C{"sr_flag"},       C{"COMMON_DUMMY"}, C{"up_gubuncode"}, C{"Errcode"},
};
// Spells its error column ERRCODE, and has Dummy1 and Dummy2 but no Dummy, so its copy carries
// Dummy along with the answer times (kDummyAndAnswerTimes). kIcheResult103 holds the same names
// and differs only where MoBankNo and BankNo stand.
inline constexpr std::array kIcheResult102{
    C{"SendDate"},     C{"SendTime"},      C{"Service"},      C{"SeqNo", kBare}, C{"SendID"},
    C{"RecvID"},       C{"FirmID"},        C{"BankID"},       C{"USERID"},       C{"SendFlag"},
    C{"ERRCODE"},      C{"ICHE_SendDate"}, C{"ORG_SEQNO"},    C{"BankNo"},       C{"TRANS_BankID"},
    C{"MoBankNo"},     C{"Dummy1"},        C{"Price"},        C{"ProcTime"},     C{"Fee"},
    C{"CmsCode"},      C{"Name"},          C{"SubSeq"},       C{"ProcResult"},   C{"TaProcNo"},
    C{"JuminNo"},      C{"JuFlag"},        C{"JuMoney"},      C{"nonJuMoney"},   C{"Dummy2"},
    C{"up_gubuncode"}, C{"sr_flag"},       C{"COMMON_DUMMY"},
};
// ICHERESULT_103 follows ICHERESULT_102 with its two accounts in the order of its table.
inline constexpr std::array kIcheResult103{
    C{"SendDate"},     C{"SendTime"},      C{"Service"},      C{"SeqNo", kBare}, C{"SendID"},
    C{"RecvID"},       C{"FirmID"},        C{"BankID"},       C{"USERID"},       C{"SendFlag"},
    C{"ERRCODE"},      C{"ICHE_SendDate"}, C{"ORG_SEQNO"},    C{"MoBankNo"},     C{"TRANS_BankID"},
    C{"BankNo"},       C{"Dummy1"},        C{"Price"},        C{"ProcTime"},     C{"Fee"},
    C{"CmsCode"},      C{"Name"},          C{"SubSeq"},       C{"ProcResult"},   C{"TaProcNo"},
    C{"JuminNo"},      C{"JuFlag"},        C{"JuMoney"},      C{"nonJuMoney"},   C{"Dummy2"},
    C{"up_gubuncode"}, C{"sr_flag"},       C{"COMMON_DUMMY"},
};
// Has no Errcode of its own, although kRequestSet names one for every request table. For
// AMT_SEARCH that column is in the carried kErrCodeAndAnswerTimes, and a restore-direction
// CopyStatements, whose indexOf throws std::invalid_argument for an absent name, has to find it
// there.
inline constexpr std::array kAmtSearch{
    C{"SendDate"},     C{"SendTime"}, C{"Service"}, C{"SeqNo", kBare}, C{"SendID"},
    C{"RecvID"},       C{"FirmID"},   C{"BankID"},  C{"USERID"},       C{"SendFlag"},
    C{"BankNo"},       C{"Sign"},     C{"JanWon"},  C{"Param1"},       C{"Param2"},
    C{"Param3"},       C{"AbleWon"},  C{"Dummy"},   C{"sr_flag"},      C{"COMMON_DUMMY"},
    C{"up_gubuncode"},
};
// Already lists RECEIVEDATE and RECEIVETIME, so its copy carries only ErrCode; the columns named
// NotUse are copied like any other.
inline constexpr std::array kTaNameSearch{
    C{"SendDate"}, C{"SendTime"},     C{"Service"},      C{"SeqNo", kBare}, C{"SendID"},
    C{"RecvID"},   C{"FirmID"},       C{"BankID"},       C{"USERID"},       C{"SendFlag"},
    C{"MoBankNo"}, C{"MoPassWd"},     C{"MoBoki"},       C{"NotUse1"},      C{"Price"},
    C{"NotUse2"},  C{"NotUse3"},      C{"TRANS_BankID"}, C{"BankNo"},       C{"Fee"},
    C{"NotUse4"},  C{"Name"},         C{"NotUse5"},      C{"RRNoCheck"},    C{"Dummy"},
    C{"sr_flag"},  C{"COMMON_DUMMY"}, C{"up_gubuncode"}, C{"RECEIVEDATE"},  C{"RECEIVETIME"},
};
// ERRCODE here answers to kRequestSet's Errcode, and ReceiveDate and ReceiveTime are carried
// through kAnswerTimes.
inline constexpr std::array kTrsum{
    C{"SendDate"},   C{"SendTime"},     C{"Service"},      C{"SeqNo", kBare}, C{"SendID"},
    C{"RecvID"},     C{"FirmID"},       C{"BankID"},       C{"USERID"},       C{"SendFlag"},
    C{"ERRCODE"},    C{"MoBankNo"},     C{"TotalCnt"},     C{"TotalGum"},     C{"InOkCnt"},
    C{"InOkGum"},    C{"InErrCnt"},     C{"InErrGum"},     C{"TaOkCnt"},      C{"TaOkGum"},
    C{"TaErrCnt"},   C{"TaErrGum"},     C{"Fee"},          C{"InSuCnt"},      C{"InSuGum"},
    C{"InSuErrCnt"}, C{"InSuErrGum"},   C{"TrGubun"},      C{"SelectArea1"},  C{"Dummy"},
    C{"sr_flag"},    C{"COMMON_DUMMY"}, C{"up_gubuncode"},
};
// Lists RECEIVEDATE and RECEIVETIME but no error column, so DRAFT_ORDER carries only ErrCode
// (kErrCode). SeqNo is the only bare column, although ORG_SEQNO is also a number column.
inline constexpr std::array kDraftOrder{
    C{"SendDate"},     C{"SendTime"},      C{"Service"},        C{"SeqNo", kBare},
    C{"SendID"},       C{"RecvID"},        C{"FirmID"},         C{"BankID"},
    C{"USERID"},       C{"SendFlag"},      C{"DRAFT_SENDDATE"}, C{"ORG_SEQNO"},
    C{"GUBUN"},        C{"BANKNO"},        C{"IBGUMCODE"},      C{"DRAFTNO"},
    C{"DRAFTKIND"},    C{"DRAFTMONEY"},    C{"PUB_NAME"},       C{"DEP_NAME"},
    C{"SUTAK_DATE"},   C{"MANKI_DATE"},    C{"PAY_BANKNAME"},   C{"PAY_DEPARTNAME"},
    C{"DangTa_gubun"}, C{"GYULJE_BANKNO"}, C{"TRANS_DEPART"},   C{"SELECTAREA1"},
    C{"SELECTAREA2"},  C{"DUMMY"},         C{"sr_flag"},        C{"COMMON_DUMMY"},
    C{"up_gubuncode"}, C{"RECEIVEDATE"},   C{"RECEIVETIME"},
};
// Like DRAFT_ORDER, it lists the answer times itself and gets ErrCode as a carried column.
inline constexpr std::array kDepositOrder{
    C{"SendDate"},    C{"SendTime"},     C{"Service"},          C{"SeqNo", kBare},
    C{"SendID"},      C{"RecvID"},       C{"FirmID"},           C{"BankID"},
    C{"USERID"},      C{"SendFlag"},     C{"DEPOSIT_SendDate"}, C{"ORG_SEQNO"},
    C{"MOBANKNO"},    C{"Gubun"},        C{"InBankID"},         C{"Price"},
    C{"Sign"},        C{"Remain"},       C{"BrCode"},           C{"Name"},
    C{"NoteNo"},      C{"Param1"},       C{"Param2"},           C{"Param3"},
    C{"InCode"},      C{"InTime"},       C{"InDate"},           C{"Dummy"},
    C{"sr_flag"},     C{"COMMON_DUMMY"}, C{"up_gubuncode"},     C{"RECEIVEDATE"},
    C{"RECEIVETIME"},
};
// Holds errcode, receivedate and receivetime in its own list, so TA_ICHE_ORDER is the one request
// table with no carried columns.
inline constexpr std::array kTaIcheOrder{
    C{"SendDate"},     C{"SendTime"},     C{"Service"},     C{"SeqNo", kBare},
    C{"SendID"},       C{"RecvID"},       C{"FirmID"},      C{"BankID"},
    C{"USERID"},       C{"SendFlag"},     C{"errcode"},     C{"TA_ICHE_SendDate"},
    C{"ORG_SEQNO"},    C{"BANK_SEQNO"},   C{"MoBankNo"},    C{"TRANS_BankID"},
    C{"BankNo"},       C{"Gubun"},        C{"Price"},       C{"ProcTime"},
    C{"Fee"},          C{"CmsCode"},      C{"Name"},        C{"SubSeq"},
    C{"ProcResult"},   C{"TaProcNo"},     C{"Dummy"},       C{"sr_flag"},
    C{"COMMON_DUMMY"}, C{"up_gubuncode"}, C{"receivedate"}, C{"receivetime"},
};
// Columns of the request tables that their builders leave out.
inline constexpr std::array kAnswerTimes{C{"ReceiveDate"}, C{"ReceiveTime"}};
// Carried by ICHERESULT_102 and ICHERESULT_103, whose own lists have Dummy1 and Dummy2 but no
// Dummy.
inline constexpr std::array kDummyAndAnswerTimes{C{"Dummy"}, C{"ReceiveDate"}, C{"ReceiveTime"}};
// Carried only by AMT_SEARCH, whose list lacks all three of these columns.
inline constexpr std::array kErrCodeAndAnswerTimes{C{"ErrCode"}, C{"ReceiveDate"},
                                                   C{"ReceiveTime"}};
// Carried by TA_NAME_SEARCH, DRAFT_ORDER and DEPOSIT_ORDER, whose own lists already hold the
// answer times.
inline constexpr std::array kErrCode{C{"ErrCode"}};

// ---- notice tables

inline constexpr std::array kDraft{
    C{"SERVICE"},        C{"SEQNO", kBare},   C{"SENDID"},       C{"RECVID"},
    C{"FIRMID"},         C{"BANKID"},         C{"SENDFLAG"},     C{"ERRCODE"},
    C{"DRAFT_SENDDATE"}, C{"ORG_SEQNO"},      C{"GUBUN"},        C{"BANKNO"},
    C{"IBGUMCODE"},      C{"DRAFTNO"},        C{"DRAFTKIND"},    C{"DRAFTMONEY"},
    C{"PUB_NAME"},       C{"DEP_NAME"},       C{"SUTAK_DATE"},   C{"MANKI_DATE"},
    C{"PAY_BANKNAME"},   C{"PAY_DEPARTNAME"}, C{"DANGTA_GUBUN"}, C{"GYULJE_BANKNO"},
    C{"TRANS_DEPART"},   C{"SELECTAREA1"},    C{"SELECTAREA2"},  C{"DUMMY"},
    C{"RECEIVETIME"},    C{"RECEIVEDATE"},    C{"COMMON_DUMMY"}, C{"UP_GUBUNCODE"},
};
// SEQNO is bare. kDepositIdentity finds a row by ORG_SEQNO, DEPOSIT_SENDDATE, BANKID and FIRMID,
// none of them bare, so their identity keys are compared after trailing blanks are dropped.
inline constexpr std::array kDeposit{
    C{"SERVICE"},          C{"SEQNO", kBare}, C{"SENDID"},      C{"RECVID"},
    C{"FIRMID"},           C{"BANKID"},       C{"SENDFLAG"},    C{"ERRCODE"},
    C{"DEPOSIT_SENDDATE"}, C{"ORG_SEQNO"},    C{"MOBANKNO"},    C{"GUBUN"},
    C{"INBANKID"},         C{"PRICE"},        C{"SIGN"},        C{"REMAIN"},
    C{"BRCODE"},           C{"NAME"},         C{"NOTENO"},      C{"PARAM1"},
    C{"PARAM2"},           C{"PARAM3"},       C{"INCODE"},      C{"INTIME"},
    C{"INDATE"},           C{"DUMMY"},        C{"RECEIVETIME"}, C{"RECEIVEDATE"},
    C{"COMMON_DUMMY"},     C{"UP_GUBUNCODE"},
};
// Five of these columns make up kTaIcheErrIdentity, so its look-ups and deletes compare five-value
// tuples. SEQNO is not among them, yet it is the number shown in its failure lines.
inline constexpr std::array kTaIcheErr{
    C{"SERVICE"},     C{"SEQNO", kBare}, C{"SENDID"},       C{"RECVID"},       C{"FIRMID"},
    C{"BANKID"},      C{"SENDFLAG"},     C{"ERRCODE"},      C{"ERR_SENDDATE"}, C{"BANK_SEQNO"},
    C{"ORG_SEQNO"},   C{"MOBANKNO"},     C{"TRANS_BANKID"}, C{"BANKNO"},       C{"GUBUN"},
    C{"PRICE"},       C{"PROCTIME"},     C{"FEE"},          C{"CMSCODE"},      C{"NAME"},
    C{"SUBSEQ"},      C{"PROCRESULT"},   C{"TAPROCNO"},     C{"DUMMY"},        C{"RECEIVETIME"},
    C{"RECEIVEDATE"}, C{"COMMON_DUMMY"}, C{"UP_GUBUNCODE"},
};

// ---- fallback columns and identities

using N = std::string_view;
// All eleven CONFIG columns. CONFIG has no identity, so it is handled as a table of one row:
// lookup() only asks whether the target holds any row, every source row then gets the same empty
// identity key, and refresh() writes an UPDATE with no WHERE. When the target already holds a row,
// every row of a batch goes to the UPDATE. When the target is empty, the first row is inserted and
// any later rows of that batch update it.
inline constexpr std::array<N, 11> kConfigSet{
    "serverip", "norvaid", "transport",  "recvport",    "transtime",   "recvtime",
    "opt",      "regdate", "servicediv", "up_serverip", "up_TRANSport"};
// Every kBank column except the two of kBankIdentity, some in a different letter case, such as
// sendName for SENDNAME.
inline constexpr std::array<N, 9> kBankSet{"bankname",  "firmid",       "sumflag",
                                           "regdate",   "sendName",     "passwd",
                                           "dblpasswd", "tr_gubuncode", "recvid"};
// With two columns, identitiesCondition writes the tuple form "(`bankid`, `mobankno`) IN ((v1,
// v2), ...)". A pair holding a NULL is matched instead by its own NULL-safe <=> condition, joined
// with OR.
inline constexpr std::array<N, 2> kBankIdentity{"bankid", "mobankno"};
// Names bankid, the identity itself, so a restore UPDATE sets bankid to the very value it was
// matched on, as well as bankname.
inline constexpr std::array<N, 2> kAllBankSet{"bankid", "bankname"};
// One column, so identitiesCondition writes a plain "`bankid` IN (v1, v2, ...)" without tuple
// parentheses.
inline constexpr std::array<N, 1> kAllBankIdentity{"bankid"};
// Shared by CONVERTG and CONVERTG_S. Names such as bankids must match kConvertG's BANKidS and
// kConvertGS's BANKIDS alike.
inline constexpr std::array<N, 12> kConvertGSet{"bankids", "bankidN", "banknos", "banknoN",
                                                "moneys",  "moneyN",  "cinfos",  "cinfoN",
                                                "snames",  "snameN",  "gubuns",  "gubunN"};
// Shared by CONVERTJ and CONVERTJ_S, which both copy the columns of kConvertJ.
inline constexpr std::array<N, 18> kConvertJSet{
    "BANKIDS",   "BANKIDN",   "BANKNOS", "BANKNON", "JUMONEYS", "JUMONEYN",
    "BJUMONEYS", "BJUMONEYN", "MONEYS",  "MONEYN",  "SNAMES",   "SNAMEN",
    "GUBUNS",    "GUBUNN",    "JUMINS",  "JUMINN",  "CINFOS",   "CINFON"};
// The identity of all four conversion tables. TITLE is not bare, so "AB " and "AB" give one
// identity key, as the server's comparison of the two finds them equal.
inline constexpr std::array<N, 1> kTitleIdentity{"TITLE"};
// All five USERS columns, the identity included.
inline constexpr std::array<N, 5> kUsersSet{"USERID", "PWD", "AUTHORCODE", "USERNAME", "REGDATE"};
// One column, so lookups write "`USERID` IN (...)" without tuple parentheses.
inline constexpr std::array<N, 1> kUsersIdentity{"USERID"};
// Every request table refreshes only its status and finds its row by number and date.
inline constexpr std::array<N, 2> kRequestSet{"Errcode", "sr_flag"};
// seqno resolves to the bare SeqNo column, so its key drops leading zeros: ("0012", d) and ("12",
// d) are taken for one row. senddate is not bare, so its key drops trailing blanks instead.
inline constexpr std::array<N, 2> kRequestIdentity{"seqno", "senddate"};
// Ten columns, including RECEIVETIME and RECEIVEDATE, which DRAFT lists itself; Errcode resolves
// to DRAFT's ERRCODE through SameColumnName.
inline constexpr std::array<N, 10> kDraftSet{
    "Errcode",    "draftmoney",   "pub_name",       "dep_name",    "sutak_date",
    "manki_date", "pay_bankname", "pay_departname", "receivetime", "receivedate"};
// A notice is numbered per bank and firm: its identity holds the table's unique key (bank, firm,
// date, number), so it never finds another firm's notice of the same number.
inline constexpr std::array<N, 4> kDraftIdentity{"org_seqno", "draft_senddate", "bankid", "firmid"};
// Six columns that a restore refreshes on a DEPOSIT row; backup refreshes every column outside
// kDepositIdentity.
inline constexpr std::array<N, 6> kDepositSet{"Errcode", "mobankno",    "price",
                                              "name",    "receivetime", "receivedate"};
// The same shape as DRAFT's identity: number, notice date, bank and firm, as four-value tuples in
// each look-up.
inline constexpr std::array<N, 4> kDepositIdentity{"org_seqno", "deposit_senddate", "bankid",
                                                   "firmid"};
// A restore refreshes only the error column of a TA_ICHE_ERR row, while a backup refreshes every
// column outside its five identity columns.
inline constexpr std::array<N, 1> kTaIcheErrSet{"Errcode"};
// Adds bank_seqno to the number, date, bank and firm that the other notice identities use.
inline constexpr std::array<N, 5> kTaIcheErrIdentity{"org_seqno", "bank_seqno", "err_senddate",
                                                     "bankid", "firmid"};

}  // namespace copy_columns

// ---- settings tables: copied whole

inline constexpr TableCopy kConfigCopy{.name = "CONFIG",
                                       .backupRoutine = "BackupConfig",
                                       .restoreRoutine = "RestoreConfig",
                                       .builder = "MakeInsertConfig",
                                       .insertTable = "config",
                                       .selectTable = "config",
                                       .columns = copy_columns::kConfig,
                                       .updateTable = "config",
                                       .restoreSet = copy_columns::kConfigSet,
                                       .label = "네트웍크환경설정"};
// No range column, so select() and count() take every row, and where() returns nothing even when
// it is given a range. DeleteCopiedRows refuses this table.
inline constexpr TableCopy kBankCopy{.name = "BANK",
                                     .backupRoutine = "BackupBank",
                                     .restoreRoutine = "RestoreBank",
                                     .builder = "MakeInsertBank",
                                     .insertTable = "bank",
                                     .selectTable = "bank",
                                     .columns = copy_columns::kBank,
                                     .updateTable = "bank",
                                     .restoreSet = copy_columns::kBankSet,
                                     .identity = copy_columns::kBankIdentity,
                                     .label = "거래은행"};
// Sets no backupRoutine, unlike the other settings entries.
inline constexpr TableCopy kAllBankCopy{.name = "ALLBANK",
                                        .restoreRoutine = "RestoreAllBank",
                                        .builder = "MakeInsertAllBank",
                                        .insertTable = "allbank",
                                        .selectTable = "allbank",
                                        .columns = copy_columns::kAllBank,
                                        .updateTable = "allbank",
                                        .restoreSet = copy_columns::kAllBankSet,
                                        .identity = copy_columns::kAllBankIdentity,
                                        .label = "모든은행"};
// insertTable, selectTable and updateTable are separate fields, each quoted into its own
// statements. InsertText gets insertTable; select, count, anyInRange and lookupCopies use
// selectTable; lookup, countIdentity and refresh use updateTable.
inline constexpr TableCopy kConvertGCopy{.name = "CONVERTG",
                                         .backupRoutine = "BackupConvertG",
                                         .restoreRoutine = "RestoreConvertG",
                                         .builder = "MakeInsertConvertG",
                                         .insertTable = "convertg",
                                         .selectTable = "convertg",
                                         .columns = copy_columns::kConvertG,
                                         .updateTable = "convertg",
                                         .restoreSet = copy_columns::kConvertGSet,
                                         .identity = copy_columns::kTitleIdentity,
                                         .label = "자료변환설정일반"};
// Its insertTable convertg_s differs in letter case from its selectTable and updateTable
// convertg_S, and each statement uses its own field as written.
inline constexpr TableCopy kConvertGSCopy{.name = "CONVERTG_S",
                                          .backupRoutine = "BackupConvertGS",
                                          .restoreRoutine = "RestoreConvertGS",
                                          .builder = "MakeInsertConvertGS",
                                          .insertTable = "convertg_s",
                                          .selectTable = "convertg_S",
                                          .columns = copy_columns::kConvertGS,
                                          .updateTable = "convertg_S",
                                          .restoreSet = copy_columns::kConvertGSet,
                                          .identity = copy_columns::kTitleIdentity,
                                          .label = "자동송수신-자료변환설정일반"};
// Its insertTable is convertj, while its selectTable and updateTable are written convertJ.
inline constexpr TableCopy kConvertJCopy{.name = "CONVERTJ",
                                         .backupRoutine = "BackupConvertJ",
                                         .restoreRoutine = "RestoreConvertJ",
                                         .builder = "MakeInsertConvertJ",
                                         .insertTable = "convertj",
                                         .selectTable = "convertJ",
                                         .columns = copy_columns::kConvertJ,
                                         .updateTable = "convertJ",
                                         .restoreSet = copy_columns::kConvertJSet,
                                         .identity = copy_columns::kTitleIdentity,
                                         .label = "자료변환설정주류"};
// Shares kConvertJ and kConvertJSet with CONVERTJ, so the two tables are copied by the same column
// list and refreshed by the same set.
inline constexpr TableCopy kConvertJSCopy{.name = "CONVERTJ_S",
                                          .backupRoutine = "BackupConvertJS",
                                          .restoreRoutine = "RestoreConvertJS",
                                          .builder = "MakeInsertConvertJS",
                                          .insertTable = "convertj_S",
                                          .selectTable = "convertJ_S",
                                          .columns = copy_columns::kConvertJ,
                                          .updateTable = "convertJ_S",
                                          .restoreSet = copy_columns::kConvertJSet,
                                          .identity = copy_columns::kTitleIdentity,
                                          .label = "자동송수신-자료변환설정주류"};
// Keyless, with no identity, updateTable or restoreSet. WriteBatch inserts only the rows the
// target lacks a copy of and writes no UPDATE for it, select() orders its rows by their image so
// that equal rows come together, and DeleteCopiedRows refuses the table.
inline constexpr TableCopy kDaesangCopy{.name = "DAESANG",
                                        .backupRoutine = "BackupDaesang",
                                        .restoreRoutine = "RestoreDaesang",
                                        .builder = "MakeInsertDaesang",
                                        .insertTable = "daesang",
                                        .selectTable = "daesang",
                                        .columns = copy_columns::kDaesang,
                                        .carried = copy_columns::kDaesangCarried,
                                        .keyless = true,
                                        .label = "사용자설정"};
// selectTable and updateTable are USERS, while insertTable is users.
inline constexpr TableCopy kUsersCopy{.name = "USERS",
                                      .backupRoutine = "BackupUsers",
                                      .restoreRoutine = "RestoreUsers",
                                      .builder = "MakeInsertUsers",
                                      .insertTable = "users",
                                      .selectTable = "USERS",
                                      .columns = copy_columns::kUsers,
                                      .updateTable = "USERS",
                                      .restoreSet = copy_columns::kUsersSet,
                                      .identity = copy_columns::kUsersIdentity,
                                      .label = "사용자설정"};

// ---- request tables: ranged on their send date

// The parts every request table shares.
constexpr TableCopy RequestCopy(TableCopy table) {
  // Every request table is ranged on senddate, so where() requires a DateRange and throws
  // std::invalid_argument without one; these tables have what DeleteCopiedRows requires.
  table.rangeColumn = "senddate";
  // Restore refreshes only Errcode and sr_flag, whatever other columns the request table has.
  table.restoreSet = copy_columns::kRequestSet;
  // seqno and senddate, resolved against each table's own spelling, such as SeqNo and SendDate.
  table.identity = copy_columns::kRequestIdentity;
  // Adds a guard to restore's UPDATE: a target row is refreshed only when its sr_flag is NULL or
  // not past the copied value. A row copied with '2' refreshes a target row at NULL, '1' or '2'
  // but not one at '3'.
  table.progressColumn = "sr_flag";
  // failureLine shows the row's seqno, or empty text when it is NULL.
  table.numberColumn = "seqno";
  // The date in failure lines is the same column as the range column.
  table.dateColumn = "senddate";
  // Fields the caller set and RequestCopy does not touch come back unchanged.
  return table;
}

// The designated initializers give only the fields that differ per table. RequestCopy overwrites
// rangeColumn, restoreSet, identity, progressColumn, numberColumn and dateColumn, so any value
// given for these here would be replaced.
inline constexpr TableCopy kGicheCopy = RequestCopy({.name = "GICHE",
                                                     .backupRoutine = "BackupGiche",
                                                     .restoreRoutine = "RestoreGiche",
                                                     .builder = "MakeInsertGiche",
                                                     .insertTable = "giche",
                                                     .selectTable = "giche",
                                                     .columns = copy_columns::kGiche,
                                                     .carried = copy_columns::kAnswerTimes,
                                                     .updateTable = "giche",
                                                     .label = "일반이체"});
// Its column list holds bankNo and MoBankNo in the order kJiche102 gives them.
inline constexpr TableCopy kCmsJiche102Copy = RequestCopy({.name = "CMSJICHE102",
                                                           .backupRoutine = "BackupCmsJiche102",
                                                           .restoreRoutine = "RestoreCmsJiche102",
                                                           .builder = "MakeInsertJiche102",
                                                           .insertTable = "cmsjiche102",
                                                           .selectTable = "cmsjiche102",
                                                           .columns = copy_columns::kJiche102,
                                                           .carried = copy_columns::kAnswerTimes,
                                                           .updateTable = "cmsjiche102",
                                                           .label = "주류수납이체"});
// Its insertTable is written CMSJICHE103, while its selectTable and updateTable are written in
// lower case.
inline constexpr TableCopy kCmsJiche103Copy = RequestCopy({.name = "CMSJICHE103",
                                                           .backupRoutine = "BackupCmsJiche103",
                                                           .restoreRoutine = "RestoreCmsJiche103",
                                                           .builder = "MakeInsertJiche103",
                                                           .insertTable = "CMSJICHE103",
                                                           .selectTable = "cmsjiche103",
                                                           .columns = copy_columns::kJiche103,
                                                           .carried = copy_columns::kAnswerTimes,
                                                           .updateTable = "cmsjiche103",
                                                           .label = "주류지급이체"});
// Its insertTable is Icheresult, while its selectTable and updateTable are icheresult.
inline constexpr TableCopy kIcheResultCopy = RequestCopy({.name = "ICHERESULT",
                                                          .backupRoutine = "BackupIcheResult",
                                                          .restoreRoutine = "RestoreIcheResult",
                                                          .builder = "MakeInsertIcheResult",
                                                          .insertTable = "Icheresult",
                                                          .selectTable = "icheresult",
                                                          .columns = copy_columns::kIcheResult,
                                                          .carried = copy_columns::kAnswerTimes,
                                                          .updateTable = "icheresult",
                                                          .label = "일반이체결과조회"});
// Carries Dummy, ReceiveDate and ReceiveTime, and refreshes its ERRCODE through kRequestSet's
// Errcode.
inline constexpr TableCopy kIcheResult102Copy =
    RequestCopy({.name = "ICHERESULT_102",
                 .backupRoutine = "BackupIcheResult102",
                 .restoreRoutine = "RestoreIcheResult102",
                 .builder = "MakeInsertIcheResult102",
                 .insertTable = "icheresult_102",
                 .selectTable = "ICHERESULT_102",
                 .columns = copy_columns::kIcheResult102,
                 .carried = copy_columns::kDummyAndAnswerTimes,
                 .updateTable = "ICHERESULT_102",
                 .label = "주류수납이체결과조회"});
// Shares the carried list of ICHERESULT_102, and its column list differs from that table's only in
// where MoBankNo and BankNo stand.
inline constexpr TableCopy kIcheResult103Copy =
    RequestCopy({.name = "ICHERESULT_103",
                 .backupRoutine = "BackupIcheResult103",
                 .restoreRoutine = "RestoreIcheResult103",
                 .builder = "MakeInsertIcheResult103",
                 .insertTable = "icheresult_103",
                 .selectTable = "ICHERESULT_103",
                 .columns = copy_columns::kIcheResult103,
                 .carried = copy_columns::kDummyAndAnswerTimes,
                 .updateTable = "ICHERESULT_103",
                 .label = "주류지급이체결과조회"});
// The one request table whose carried list holds ErrCode and the answer times together.
inline constexpr TableCopy kAmtSearchCopy =
    RequestCopy({.name = "AMT_SEARCH",
                 .backupRoutine = "BackupAmtSearch",
                 .restoreRoutine = "RestoreAmtSearch",
                 .builder = "MakeInsertAmtSearch",
                 .insertTable = "amt_search",
                 .selectTable = "AMT_SEARCH",
                 .columns = copy_columns::kAmtSearch,
                 .carried = copy_columns::kErrCodeAndAnswerTimes,
                 .updateTable = "AMT_SEARCH",
                 .label = "잔액조회"});
// Carries only ErrCode, since its list already has RECEIVEDATE and RECEIVETIME.
inline constexpr TableCopy kTaNameSearchCopy = RequestCopy({.name = "TA_NAME_SEARCH",
                                                            .backupRoutine = "BackupTaNameSearch",
                                                            .restoreRoutine = "RestoreTaNameSearch",
                                                            .builder = "MakeInsertTaNameSearch",
                                                            .insertTable = "TA_NAME_SEARCH",
                                                            .selectTable = "TA_NAME_SEARCH",
                                                            .columns = copy_columns::kTaNameSearch,
                                                            .carried = copy_columns::kErrCode,
                                                            .updateTable = "TA_NAME_SEARCH",
                                                            .label = "타행성명조회"});
// Carries the answer times through kAnswerTimes; its error column is the listed ERRCODE.
inline constexpr TableCopy kTrsumCopy = RequestCopy({.name = "TRSUM",
                                                     .backupRoutine = "BackupTrsum",
                                                     .restoreRoutine = "RestoreTrsum",
                                                     .builder = "MakeInsertTrsum",
                                                     .insertTable = "Trsum",
                                                     .selectTable = "trsum",
                                                     .columns = copy_columns::kTrsum,
                                                     .carried = copy_columns::kAnswerTimes,
                                                     .updateTable = "trsum",
                                                     .label = "거래집계"});
// Carries ErrCode, which is the Errcode of kRequestSet that its restore refreshes.
inline constexpr TableCopy kDraftOrderCopy = RequestCopy({.name = "DRAFT_ORDER",
                                                          .backupRoutine = "BackupDraftOrder",
                                                          .restoreRoutine = "RestoreDraftOrder",
                                                          .builder = "MakeInsertDraftOrder",
                                                          .insertTable = "DRAFT_ORDER",
                                                          .selectTable = "DRAFT_ORDER",
                                                          .columns = copy_columns::kDraftOrder,
                                                          .carried = copy_columns::kErrCode,
                                                          .updateTable = "DRAFT_ORDER",
                                                          .label = "보관어음통지결번요구"});
// Its insertTable is DEPOSIT_ORDER, while its selectTable and updateTable are deposit_order.
inline constexpr TableCopy kDepositOrderCopy = RequestCopy({.name = "DEPOSIT_ORDER",
                                                            .backupRoutine = "BackupDepositOrder",
                                                            .restoreRoutine = "RestoreDepositOrder",
                                                            .builder = "MakeInsertDepositOrder",
                                                            .insertTable = "DEPOSIT_ORDER",
                                                            .selectTable = "deposit_order",
                                                            .columns = copy_columns::kDepositOrder,
                                                            .carried = copy_columns::kErrCode,
                                                            .updateTable = "deposit_order",
                                                            .label = "예금거래명세결번요구"});
// Gives no carried list; every column its copy needs is already in kTaIcheOrder.
inline constexpr TableCopy kTaIcheOrderCopy = RequestCopy({.name = "TA_ICHE_ORDER",
                                                           .backupRoutine = "BackupTaIcheOrder",
                                                           .restoreRoutine = "RestoreTaIcheOrder",
                                                           .builder = "MakeInsertTaIcheOrder",
                                                           .insertTable = "TA_ICHE_ORDER",
                                                           .selectTable = "TA_ICHE_ORDER",
                                                           .columns = copy_columns::kTaIcheOrder,
                                                           .updateTable = "TA_ICHE_ORDER",
                                                           .label = "타행불능통지결번요구"});

// ---- notice tables: ranged on the notice date; a notice is found by number, date, bank and firm

inline constexpr TableCopy kDraftCopy{.name = "DRAFT",
                                      .backupRoutine = "BackupDraft",
                                      .restoreRoutine = "RestoreDraft",
                                      .builder = "MakeInsertDraft",
                                      .insertTable = "draft",
                                      .selectTable = "DRAFT",
                                      .columns = copy_columns::kDraft,
                                      .rangeColumn = "draft_senddate",
                                      .updateTable = "DRAFT",
                                      .restoreSet = copy_columns::kDraftSet,
                                      .identity = copy_columns::kDraftIdentity,
                                      .label = "보관어음통지",
                                      .numberColumn = "org_seqno",
                                      .dateColumn = "draft_senddate",
                                      .wording = FailureWording::kNotice};
// Unlike DRAFT, it gives no wording, so its failure lines use the field's default.
inline constexpr TableCopy kDepositCopy{.name = "DEPOSIT",
                                        .backupRoutine = "BackupDeposit",
                                        .restoreRoutine = "RestoreDeposit",
                                        .builder = "MakeInsertDeposit",
                                        .insertTable = "deposit",
                                        .selectTable = "deposit",
                                        .columns = copy_columns::kDeposit,
                                        .rangeColumn = "deposit_senddate",
                                        .updateTable = "deposit",
                                        .restoreSet = copy_columns::kDepositSet,
                                        .identity = copy_columns::kDepositIdentity,
                                        .label = "예금거래명세통지",
                                        .numberColumn = "org_seqno",
                                        .dateColumn = "deposit_senddate"};
// numberColumn is seqno, not the org_seqno of its identity, so failure lines show the row's own
// SEQNO.
inline constexpr TableCopy kTaIcheErrCopy{.name = "TA_ICHE_ERR",
                                          .backupRoutine = "BackupTaIcheErr",
                                          .restoreRoutine = "RestoreTaIcheErr",
                                          .builder = "MakeInsertTaIcheErr",
                                          .insertTable = "ta_iche_err",
                                          .selectTable = "TA_ICHE_ERR",
                                          .columns = copy_columns::kTaIcheErr,
                                          .rangeColumn = "err_senddate",
                                          .updateTable = "TA_ICHE_ERR",
                                          .restoreSet = copy_columns::kTaIcheErrSet,
                                          .identity = copy_columns::kTaIcheErrIdentity,
                                          .label = "타행이체불능통지",
                                          .numberColumn = "seqno",
                                          .dateColumn = "err_senddate"};

// Every description, for lookups and for the tests that hold them against the schema.
inline constexpr std::array<const TableCopy*, 24> kCopyTables{
    &kConfigCopy,       &kBankCopy,          &kAllBankCopy,       &kConvertGCopy,
    &kConvertGSCopy,    &kConvertJCopy,      &kConvertJSCopy,     &kDaesangCopy,
    &kUsersCopy,        &kGicheCopy,         &kCmsJiche102Copy,   &kCmsJiche103Copy,
    &kIcheResultCopy,   &kIcheResult102Copy, &kIcheResult103Copy, &kAmtSearchCopy,
    &kTaNameSearchCopy, &kTrsumCopy,         &kDraftOrderCopy,    &kDepositOrderCopy,
    &kTaIcheOrderCopy,  &kDraftCopy,         &kDepositCopy,       &kTaIcheErrCopy,
};

// Runs at compile time over the 24 pointers; a single rejected description is enough to make it
// return false.
constexpr bool AllWellFormed() {
  for (const TableCopy* table : kCopyTables) {
    if (!IsWellFormed(*table)) return false;
  }
  return true;
}
// Stops the build when any description fails IsWellFormed, so a faulty entry cannot reach
// CopyStatements at run time.
static_assert(AllWellFormed(), "a table copy names a column it does not have");

// The description whose name (as the windows list it) is `name`, in any letter case; nullptr
// when there is none.
const TableCopy* FindTableCopy(std::string_view name);

}  // namespace kovo::admin
