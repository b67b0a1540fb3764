/*
 * Describes each master-data window as constant data: lookup queries for drop-down lists, grid
 * columns, entry controls, presets for new rows, save checks, fill-ins applied when saving, and a
 * master list for the security cards. MasterTableDescription maps the enum to its RecordTable.
 * RecordEditor reads these descriptions to load, show, check and write rows. Everything is
 * constexpr with static storage, so the pointers between descriptions (an entry's lookup, a
 * table's master) stay valid for the whole program.
 */
#include "admin/master_data/master_tables.h"

#include <array>

namespace kovo::admin {
namespace {

using enum EntryKind;
using enum CheckKind;
using enum FillInKind;

// Leaves out banks whose code equals their name.
constexpr Lookup kPayeeBanks{"SELECT bankid, bankname FROM allbank WHERE bankid <> bankname",
                             "bankid", "bankname"};
// Every bank, used for the failure codes' bank list.
constexpr Lookup kAllBanks{"SELECT bankid, bankname FROM allbank", "bankid", "bankname"};
// Code 88 is chosen through its former banks' codes.
constexpr Lookup kTradingBanks{"SELECT bankid, bankname FROM allbank WHERE bankid <> '88'",
                               "bankid", "bankname"};
// The rights a user can be given, for the users window's list.
constexpr Lookup kAuthorities{"SELECT AUTHORCODE, AUTHORCONTENTS FROM authority", "AUTHORCODE",
                              "AUTHORCONTENTS"};

// --- payees ---
// clang-format off
constexpr RecordGridColumn kPayeeGrid[] = {
    {"BANKID",     "은행코드",      70},
    {"NAME",       "거래처명",      140},
    {"BANKNO",     "거래처계좌",    150},
    {"RESIDENTNO", "주민/사업번호", 130},
};
// Fields are positional. RecordEditor loads each distinct Lookup once, keyed by its address, so
// entries that share a constant share one list.
constexpr EntryControl kPayeeEntries[] = {
    {"dbcb_BankID", "BANKID",     "거래은행 코드",  kLookup,    &kPayeeBanks, {}, {}, {}, true},
    {"dbe_BankNo",  "BANKNO",     "거 래 처 계좌",  kText,      nullptr,      {}, {}, {}, true},
    {"dbe_Name",    "NAME",       "거 래 처 이름",  kUpperText, nullptr,      {}, {}, {}, true},
    {"dbe_jumin",   "RESIDENTNO", "주민/사업 번호", kText},
};
// clang-format on
constexpr Preset kPayeePresets[] = {{"BANKID", "20"}};

// A new payee row starts with BANKID "20".
constexpr RecordTable kPayees{
    .windowClass = "Tkv_Daesang_frm",
    .objectName = "kv_Daesang_frm",
    .caption = "대상자 등록 및 수정",
    .table = "daesang",
    .grid = kPayeeGrid,
    .entries = kPayeeEntries,
    .presets = kPayeePresets,
    .firstControl = "dbcb_BankID",
};

// --- bank codes ---
constexpr RecordGridColumn kBankCodeGrid[] = {{"BANKID", "은행코드", 80},
                                              {"BANKNAME", "은행이름", 160}};
constexpr EntryControl kBankCodeEntries[] = {
    {"dbe_code", "BANKID", "은행코드", kText, nullptr, {}, {}, {}, true},
    {"dbe_Name", "BANKNAME", "은행이름"},
};
// A new row holds an empty string in BANKNAME instead of staying unset, as every column without a
// preset does.
constexpr Preset kBankCodePresets[] = {{"BANKNAME", ""}};
// RunChecks shows only the first failing check's message, so when both fields are empty the code's
// message is the one seen.
constexpr SaveCheck kBankCodeChecks[] = {
    {"BANKID", kEmpty, {}, "은행코드를 입력하십시오."},
    {"BANKNAME", kEmpty, {}, "은행이름을 입력하십시오."},
};

constexpr RecordTable kBankCodes{
    .windowClass = "Tfrm_BankCode",
    .objectName = "frm_BankCode",
    .caption = "은행코드설정",
    .table = "allbank",
    .grid = kBankCodeGrid,
    .entries = kBankCodeEntries,
    .presets = kBankCodePresets,
    .firstControl = "dbe_code",
    .checks = kBankCodeChecks,
    .insertCaption = "입 력  ",
    .gridOnOwnPanel = false,
};

// --- failure codes ---
constexpr RecordGridColumn kFailureCodeGrid[] = {
    {"BANKID", "은행코드", 70}, {"ERRCODE", "불능코드", 80}, {"ERRCONTENTS", "불능사유", 240}};
// clang-format off
constexpr EntryControl kFailureCodeEntries[] = {
    {"cbk_BankCode", "BANKID",      "은행코드", kLookup,    &kAllBanks, {}, {}, {}, true},
    {"dbe_code",     "ERRCODE",     "불능코드", kUpperText, nullptr,    {}, {}, {}, true},
    {"dbe_Name",     "ERRCONTENTS", "불능사유", kUpperText},
};
// clang-format on
constexpr Preset kFailureCodePresets[] = {{"ERRCONTENTS", ""}};
// The order decides which message appears: with all three fields empty, the reason's message is
// shown, not the code's or the bank's.
constexpr SaveCheck kFailureCodeChecks[] = {
    {"ERRCONTENTS", kEmpty, {}, "불능사유를 입력하십시오."},
    {"ERRCODE", kEmpty, {}, "불능코드를 입력하십시오."},
    {"BANKID", kEmpty, {}, "은행코드를 입력하십시오."},
};

constexpr RecordTable kFailureCodes{
    .windowClass = "TFrm_ErrCode",
    .objectName = "Frm_ErrCode",
    .caption = "불능코드설정",
    .table = "error",
    .orderBy = "bankid, errcode",
    .grid = kFailureCodeGrid,
    .entries = kFailureCodeEntries,
    .presets = kFailureCodePresets,
    .firstControl = "cbk_BankCode",
    .checks = kFailureCodeChecks,
};

// --- users ---
constexpr RecordGridColumn kUserGrid[] = {{"USERID", "사용자ID", 100},
                                          {"USERNAME", "사용자명", 120},
                                          {"AUTHORCODE", "권한", 60},
                                          {"REGDATE", "최근수정일자", 100}};
// clang-format off
constexpr EntryControl kUserEntries[] = {
    {"dbe_code", "USERID",     "사용자ID",   kUpperText,     nullptr, {}, {}, {}, true},
    {"dbe_Name", "USERNAME",   "사용자명",   kUpperText,     nullptr, {}, {}, {}, true},
    {"DBEdit1",  "PWD",        "Password",   kUpperPassword, nullptr, {}, {}, {}, true},
    {"cbk_auth", "AUTHORCODE", "사용자권한", kLookup,        &kAuthorities},
};
// clang-format on
constexpr Preset kUserPresets[] = {{"USERNAME", ""}};
// ApplyFillIns runs on every Save, so REGDATE becomes today's date on each insert and each edit.
constexpr FillIn kUserFillIns[] = {{"REGDATE", kToday}};

constexpr RecordTable kUsers{
    .windowClass = "Tfrm_UserCfg",
    .objectName = "frm_UserCfg",
    .caption = "사용자설정",
    .table = "users",
    .grid = kUserGrid,
    .entries = kUserEntries,
    .presets = kUserPresets,
    .firstControl = "dbe_code",
    .fillIns = kUserFillIns,
};

// --- trading banks ---
constexpr RecordGridColumn kTradingBankGrid[] = {
    {"BANKID", "은행코드", 60},
    {"BANKNAME", "은행이름", 90},
    {"MOBANKNO", "모계좌번호", 140, GridValue::kFormattedAccount, "BANKID"},
    {"FIRMID", "업체코드", 80},
    {"SENDNAME", "송금인성명", 100},
    {"RECVID", "은행하로빈 ID", 100},
    {"SUMFLAG", "집계유무", 60},
};
// clang-format off
constexpr EntryControl kTradingBankEntries[] = {
    {"cbk_BankName", "BANKID",       "은행이름",       kLookup,        &kTradingBanks, {},  {},  {},       true},
    {"ed_PrtBankNo", "MOBANKNO",     "모계좌번호",     kAccountNumber, nullptr,        {},  {},  "BANKID", true},
    {"dbe_CorCode",  "FIRMID",       "업체코드",       kUpperText,     nullptr,        {},  {},  {},       true},
    {"dbe_NorvaId",  "RECVID",       "은행하로빈 ID",  kUpperText},
    {"dbe_SendName", "SENDNAME",     "송금인성명",     kUpperText,     nullptr,        {},  {},  {},       true},
    {"dbe_moPasswd", "PASSWD",       "모계좌비밀번호", kPassword,      nullptr,        {},  {},  {},       true},
    {"dck_SumFlag",  "SUMFLAG",      "집계유무",       kCheckBox,      nullptr,        "1", "0", {},       true},
    {"dck_Vflag",    "TR_GUBUNCODE", "가상계좌",       kCheckBox,      nullptr,        "Y", "N"},
};
// clang-format on
constexpr Preset kTradingBankPresets[] = {
    {"SUMFLAG", "0"}, {"TR_GUBUNCODE", "N"}, {"MOBANKNO", ""}};
// BANKNAME gets the display text of BANKID's lookup (kTradingBanks), or an empty string for a code
// that list does not hold. MOBANKNO is stored without hyphens, while the grid and the entry show
// it hyphenated by BANKID.
constexpr FillIn kTradingBankFillIns[] = {
    {"BANKNAME", kLookupDisplay, "BANKID"}, {"REGDATE", kToday}, {"MOBANKNO", kWithoutHyphens}};
// Refuses to save a row whose BANKID equals "88", with this message.
constexpr SaveCheck kTradingBankChecks[] = {
    {"BANKID", kEquals, "88",
     "신한은행 모계좌설정은 [주류사용자:(구)조흥은행 / 일반사용자:(구)신한은행]으로 설정하세요",
     true},
};

// Because deleteQuestion is set, Delete asks yes or no first and deletes only on yes.
constexpr RecordTable kTradingBanksTable{
    .windowClass = "Tfrm_TradeBank",
    .objectName = "frm_TradeBank",
    .caption = "거래은행설정",
    .table = "bank",
    .orderBy = "BANKID, MOBANKNO, FIRMID",
    .grid = kTradingBankGrid,
    .entries = kTradingBankEntries,
    .presets = kTradingBankPresets,
    .firstControl = "cbk_BankName",
    .checks = kTradingBankChecks,
    .fillIns = kTradingBankFillIns,
    .deleteQuestion = "해당 은행을 삭제하시겠습니까?",
};

// --- security cards ---
constexpr RecordGridColumn kSecurityCardGrid[] = {
    {"BankId", "은행코드", 70}, {"No", "일련번호", 80}, {"Code", "보안코드", 80}};
// BankId has no entry control: Insert takes it from the selected master bank.
constexpr EntryControl kSecurityCardEntries[] = {
    {"dbe_No", "No", "일련번호"},
    {"dbe_Code", "Code", "보안코드"},
};
// Save does not show a message for these. A row with any of them empty is dropped and reported as
// a failed write.
constexpr std::string_view kSecurityCardRequired[] = {"BankId", "No", "Code"};
// The bank list above the grid. Its BANKID keys filter the grid through BankId, so picking a bank
// shows only that bank's cards, and an empty list shows no rows.
constexpr MasterList kSecurityCardBanks{"cbk_BankName",
                                        "SELECT * FROM bank ORDER BY BANKID, MOBANKNO, FIRMID",
                                        "BANKID", "BANKNAME", "BankId"};

// commits is false, so writes here are not followed by an explicit "commit".
constexpr RecordTable kSecurityCards{
    .windowClass = "TFrm_SecuCard",
    .objectName = "Frm_SecuCard",
    .caption = "보안카드등록",
    .table = "secucard",
    .orderBy = "BankId, No",
    .grid = kSecurityCardGrid,
    .entries = kSecurityCardEntries,
    .requiredColumns = kSecurityCardRequired,
    .commits = false,
    .master = &kSecurityCardBanks,
};

}  // namespace

const RecordTable& MasterTableDescription(MasterTable table) {
  switch (table) {
    case MasterTable::kPayees:
      return kPayees;
    case MasterTable::kBankCodes:
      return kBankCodes;
    case MasterTable::kFailureCodes:
      return kFailureCodes;
    case MasterTable::kUsers:
      return kUsers;
    case MasterTable::kTradingBanks:
      return kTradingBanksTable;
    case MasterTable::kSecurityCards:
      return kSecurityCards;
  }
  // Reached only for a value outside the enumerators, such as a cast integer, which gets the
  // payees window.
  return kPayees;
}

}  // namespace kovo::admin
