/*
 * Describes, as compile-time data, each request the server builds from client-written rows: a
 * BuilderDefinition names the table, a SELECT whose {placeholders} RequestBuilders fills in, the
 * count and empty-selection log lines, the layout and any extra hook (derive function, row-failure
 * policy, required setting). Every range statement keeps rows with SR_Flag '1', today's SendDate
 * and SeqNo from SrtNo to EndNo; all but VAS_TRSUM also limit them to the requesting user, GICHE
 * through cfmid. kDispatchTable maps numeric codes to definitions, a static_assert rejects a
 * malformed definition or repeated code at build time, and FindBuilder looks codes up at run time.
 */
#pragma once
// The request builders and the one table that picks a builder for a message code.

#include <cstdint>

#include "server/builders/builder_definition.h"
#include "server/builders/giche_rules.h"
#include "server/builders/request_layouts.h"

namespace kovo::builders {

// General transfers 0100100 / 0101100: the approving user's GICHE rows (column CFMID), by range
// or, when both numbers are "0", by send time.
inline constexpr BuilderDefinition kCreateGicheData{
    .name = "CreateGicheData",
    .table = "GICHE",
    .rangeStatement =
        "SELECT * FROM GICHE WHERE cfmid = '{userId}' and SR_Flag = '1'  and "
        "SeqNo >= {SrtNo} and SeqNo <= {EndNo} and SendDate = '{today}' ORDER BY seqno",
    .sendTimeStatement =
        "SELECT * FROM GICHE WHERE cfmid = '{userId}' and SR_Flag = '1'  and "
        "SendTime = '{sendTime}' and SendDate = '{today}' ORDER BY seqno",
    .countLine = "CreateGicheData Select Raw Count : [{count}]",
    .noRowLine = "CreateGicheData No Select Raw : {upcode}:{userId}:{SrtNo}:{EndNo}:{sendTime}",
    .layout = layout::kGiche,
    .derive = &GicheValue,
};

// Liquor-tax collection transfers 0102100. A row whose values cannot be read is logged and
// skipped.
inline constexpr BuilderDefinition kCreateJuruSunabData{
    .name = "CreateJuruSunabData",
    .table = "CMSJICHE102",
    .rangeStatement =
        "SELECT * FROM CMSJICHE102 WHERE userid = '{userId}' and SR_Flag = '1'  and "
        "SeqNo >= {SrtNo} and SeqNo <= {EndNo} and SendDate = '{today}' ORDER BY "
        "seqno",
    .countLine =
        "CreateJuruSunabData Select Raw Count : {upcode}:{userId}:{SrtNo}:{EndNo}==>{count}",
    .noRowLine = "CreateJuruSunabData No Select Raw : {upcode}:{userId}:{SrtNo}:{EndNo}",
    .layout = layout::kJuruSunab,
    .rowFailure = RowFailure::kLogAndSkipRow,
    .rowFailureLine = "수납이체전문 생성 오류 ",
};

// Liquor-tax payment transfers 0103100.
inline constexpr BuilderDefinition kCreateJuruIcheData{
    .name = "CreateJuruIcheData",
    .table = "CMSJICHE103",
    .rangeStatement =
        "SELECT * FROM CMSJICHE103 WHERE userid = '{userId}' and SR_Flag = '1'  and "
        "SeqNo >= {SrtNo} and SeqNo <= {EndNo} and SendDate = '{today}' ORDER BY "
        "seqno",
    .countLine = "CreateJuruIcheData Select Raw Count : [{count}]",
    .noRowLine = "CreateJuruIcheData No Select Raw : {upcode}:{userId}:{SrtNo}:{EndNo}",
    .layout = layout::kJuruIche,
};

// Virtual-account totals 0300400, written by the end-of-day job: any user's rows.
inline constexpr BuilderDefinition kCreateVAS_TrsumData{
    .name = "CreateVAS_TrsumData",
    .table = "VAS_TRSUM",
    .rangeStatement =
        " select * from vas_trsum  where     sr_flag  = '1'  and seqno >= {SrtNo} "
        "and seqno <= {EndNo} and senddate = '{today}' ",
    .countLine = "CreateVAS_TrsumData Select Row Count : {count}",
    .countLineOnlyWithRows = true,
    .noRowLine =
        "CreateVAS_TrsumData No Select Row : {upcode}:{userId}:{SrtNo}:{EndNo}:{dashedTime}",
    .layout = layout::kVasTrsum,
    .rowFailure = RowFailure::kEndWalk,
};

// Transfer-result enquiries 0600100.
inline constexpr BuilderDefinition kCreateIcheResult{
    .name = "CreateIcheResult",
    .table = "ICHERESULT",
    .rangeStatement =
        "SELECT * FROM ICHERESULT WHERE userid = '{userId}' and SendDate = '{today}' and "
        "SR_Flag = '1'  and SeqNo >= {SrtNo} and SeqNo <= {EndNo} ORDER BY seqno",
    .countLine = "CreateIcheResult Select Raw Count : [{count}]",
    .noRowLine = "CreateIcheResult No Select Raw : {upcode}:{userId}:{SrtNo}:{EndNo}",
    .layout = layout::kIcheResult,
};

// Result enquiries of liquor-tax collections 0601100, with the row's code.
inline constexpr BuilderDefinition kCreateIcheResult102{
    .name = "CreateIcheResult102",
    .table = "ICHERESULT_102",
    .rangeStatement =
        "SELECT * FROM ICHERESULT_102 WHERE userid = '{userId}' and SendDate = '{today}' and "
        "SR_Flag = '1'  and SeqNo >= {SrtNo} and SeqNo <= {EndNo} ORDER BY seqno",
    .countLine = "Select Raw Count(주류수납이체) : [{count}]",
    .noRowLine = "No Select Raw : {upcode}:{userId}:{SrtNo}:{EndNo}",
    .layout = layout::kLiquorIcheResult,
};

// Result enquiries of liquor-tax payments 0602100, with the row's code.
inline constexpr BuilderDefinition kCreateIcheResult103{
    .name = "CreateIcheResult103",
    .table = "ICHERESULT_103",
    .rangeStatement =
        "SELECT * FROM ICHERESULT_103 WHERE userid = '{userId}' and SendDate = '{today}' and "
        "SR_Flag = '1'  and SeqNo >= {SrtNo} and SeqNo <= {EndNo} ORDER BY seqno",
    .countLine = "Select Raw Count (주류지급이체처리결과조회) : [{count}]",
    .noRowLine = "No Select Raw : {upcode}:{userId}:{SrtNo}:{EndNo}",
    .layout = layout::kLiquorIcheResult,
};

// Balance enquiries 0600300.
inline constexpr BuilderDefinition kCreateAmtSearchData{
    .name = "CreateAmtSearchData",
    .table = "AMT_SEARCH",
    .rangeStatement =
        "SELECT * FROM AMT_SEARCH WHERE userid = '{userId}' and SR_Flag = '1'  and "
        "SeqNo >= {SrtNo} and SeqNo <= {EndNo} AND SendDate = '{today}' ORDER BY seqno",
    .countLine = "Select Raw Count : {count}",
    .noRowLine = "No Select Raw : {upcode}:{userId}:{SrtNo}:{EndNo}",
    .layout = layout::kAmtSearch,
};

// Other-bank account-holder name enquiries 0600600.
inline constexpr BuilderDefinition kCreateTaNameSearchData{
    .name = "CreateTaNameSearchData",
    .table = "TA_NAME_SEARCH",
    .rangeStatement =
        "SELECT * FROM TA_NAME_SEARCH WHERE userid = '{userId}' and SendDate = '{today}' and "
        "SR_Flag = '1'  and SeqNo >= {SrtNo} and SeqNo <= {EndNo} ORDER BY seqno",
    .countLine = "Select Raw Count : {count}",
    .noRowLine = "No Select Raw : {upcode}:{userId}:{SrtNo}:{EndNo}",
    .layout = layout::kTaNameSearch,
};

// Transaction totals 0700100.
inline constexpr BuilderDefinition kCreateTrsumData{
    .name = "CreateTrsumData",
    .table = "TRSUM",
    .rangeStatement =
        "SELECT * FROM TRSUM WHERE userid = '{userId}' and SendDate = '{today}' and "
        "SR_Flag = '1'  and SeqNo >= {SrtNo} and SeqNo <= {EndNo} ORDER BY seqno",
    .countLine = "Select Raw Count : {count}",
    .noRowLine = "No Select Raw : {upcode}:{userId}:{SrtNo}:{EndNo}",
    .layout = layout::kTrsum,
};

// SMS send requests 0900900: only while the SMS login gave an id; every row's text is logged.
inline constexpr BuilderDefinition kCreateSmsData{
    .name = "CreateSmsData",
    .table = "SMS_TRANS",
    .rangeStatement =
        "SELECT * FROM SMS_Trans WHERE userid = '{userId}' and SR_Flag = '1'  and "
        "SeqNo >= {SrtNo} and SeqNo <= {EndNo} AND SendDate = '{today}' ORDER BY seqno",
    .countLine = "SMS Select Raw Count : {count}",
    .noRowLine = "SMS No Select Raw : {upcode}:{userId}:{SrtNo}:{EndNo}",
    .layout = layout::kSmsTrans,
    .rowLine = "SMS 전송 메시지 : [{row:Message}]",
    .requiredSetting = &SharedSettings::gbSmsID,
    .refusalLine = "SMS 사용업체가 아닙니다. SMS를 보낼수 없습니다.",
};

// Notice-count enquiries 9000990.
inline constexpr BuilderDefinition kCreateTCountSearchData{
    .name = "CreateTCountSearchData",
    .table = "TCOUNT_SEARCH",
    .rangeStatement =
        "SELECT * FROM TCOUNT_SEARCH WHERE userid = '{userId}' and SR_Flag = '1'  and "
        "SeqNo >= {SrtNo} and SeqNo <= {EndNo} AND SendDate = '{today}' ORDER BY seqno",
    .countLine = "Select Raw Count : {count}",
    .noRowLine = "No Select Raw : {upcode}:{userId}:{SrtNo}:{EndNo}",
    .layout = layout::kTCountSearch,
};

// Re-requests of a missing other-bank transfer-failure notice 0400640; no count line.
inline constexpr BuilderDefinition kCreateTaIcheOrderData{
    .name = "CreateTaIcheOrderData",
    .table = "TA_ICHE_ORDER",
    .rangeStatement =
        "SELECT * FROM TA_ICHE_ORDER WHERE userid = '{userId}' and SendDate = '{today}'and "
        "SR_Flag = '1'  and SeqNo >= {SrtNo} and SeqNo <= {EndNo} ORDER BY seqno",
    .noRowLine = "No Select Raw : {upcode}:{userId}:{SrtNo}:{EndNo}",
    .layout = layout::kTaIcheOrder,
};

// Re-requests of a missing deposit notice 0200640.
inline constexpr BuilderDefinition kCreateDepositOrderData{
    .name = "CreateDepositOrderData",
    .table = "DEPOSIT_ORDER",
    .rangeStatement =
        "SELECT * FROM DEPOSIT_ORDER WHERE userid = '{userId}' and SendDate = '{today}' and "
        "SR_Flag = '1'  and SeqNo >= {SrtNo} and SeqNo <= {EndNo} ORDER BY seqno",
    .countLine = "Select Raw Count : {count}",
    .noRowLine = "No Select Raw : {upcode}:{userId}:{SrtNo}:{EndNo}",
    .layout = layout::kDepositOrder,
};

// Re-requests of a missing virtual-account deposit notice 0200970.
inline constexpr BuilderDefinition kCreateVDepositOrderData{
    .name = "CreateVDepositOrderData",
    .table = "V_DEPOSIT_ORDER",
    .rangeStatement =
        "SELECT * FROM V_DEPOSIT_ORDER WHERE userid = '{userId}' and SendDate = '{today}' and "
        "SR_Flag = '1'  and SeqNo >= {SrtNo} and SeqNo <= {EndNo} ORDER BY seqno",
    .countLine = "Select Raw Count : {count}",
    .noRowLine = "No Select Raw : {upcode}:{userId}:{SrtNo}:{EndNo}",
    .layout = layout::kVDepositOrder,
};

// Re-requests of a missing held-bill notice 0200650, with the row's code.
inline constexpr BuilderDefinition kCreateDraftOrderData{
    .name = "CreateDraftOrderData",
    .table = "DRAFT_ORDER",
    .rangeStatement =
        "SELECT * FROM DRAFT_ORDER WHERE userid = '{userId}' and SendDate = '{today}' and "
        "SR_Flag = '1'  and SeqNo >= {SrtNo} and SeqNo <= {EndNo} ORDER BY seqno",
    .countLine = "Select Raw Count : {count}",
    .noRowLine = "No Select Raw : {upcode}:{userId}:{SrtNo}:{EndNo}",
    .layout = layout::kDraftOrder,
};

// Pairs a numeric message code with the definition that builds it. Several entries may point at
// the same definition, as 100100 and 101100 both do with kCreateGicheData; only the codes must
// differ. Because the code is held as a number, the leading zeros of the seven-character code are
// gone: "0100100" becomes 100100, while "9000990" keeps all seven digits.
struct DispatchEntry {
  // CreatSendData compares this against WholeNumberOr(upcode, 0), so an upcode that does not parse
  // reads as 0, which no entry carries.
  std::int64_t code;  // the 7-digit message code read as a number
  // Points at one of the inline constexpr definitions above, which live for the whole program;
  // nothing owns or frees it. A null pointer here could not pass the static_assert, because
  // IsWellFormedTable dereferences every entry during constant evaluation.
  const BuilderDefinition* builder;
};

// Every message code the server builds requests for from client rows.
// clang-format off
inline constexpr DispatchEntry kDispatchTable[] = {
    {100100,  &kCreateGicheData},
    {101100,  &kCreateGicheData},
    {102100,  &kCreateJuruSunabData},
    {103100,  &kCreateJuruIcheData},
    {300400,  &kCreateVAS_TrsumData},
    {600100,  &kCreateIcheResult},
    {601100,  &kCreateIcheResult102},
    {602100,  &kCreateIcheResult103},
    {600300,  &kCreateAmtSearchData},
    {600600,  &kCreateTaNameSearchData},
    {700100,  &kCreateTrsumData},
    {900900,  &kCreateSmsData},
    {9000990, &kCreateTCountSearchData},
    {400640,  &kCreateTaIcheOrderData},
    {200640,  &kCreateDepositOrderData},
    {200970,  &kCreateVDepositOrderData},
    {200650,  &kCreateDraftOrderData},
};
// clang-format on

constexpr bool IsWellFormedTable() {
  // Compares each entry with every entry before it, so each pair of codes is checked once and the
  // walk stops at the first failure; with seventeen entries this quadratic loop costs nothing, as
  // it runs in the static_assert's constant evaluation.
  for (std::size_t i = 0; i < std::size(kDispatchTable); ++i) {
    // Each definition must pass IsWellFormed as well; a failure here, like a repeated code,
    // becomes a compile error through the static_assert rather than a run-time check.
    if (!IsWellFormed(*kDispatchTable[i].builder)) return false;
    for (std::size_t j = 0; j < i; ++j)
      if (kDispatchTable[j].code == kDispatchTable[i].code) return false;
  }
  // Reached only when every definition is well formed and no code appears twice.
  return true;
}
// Evaluated at compile time: adding, say, a second {600100, ...} entry stops the build, which is
// what lets FindBuilder return the first match without any later entry being shadowed.
static_assert(IsWellFormedTable());

// The builder of `code`, or nullptr for a code without one.
constexpr const BuilderDefinition* FindBuilder(std::int64_t code) {
  // A linear scan over the table; since codes are unique, the order of entries never changes which
  // builder is found. Example: upcode "0600300" parsed to 600300 reaches the ninth entry and
  // returns &kCreateAmtSearchData. Being constexpr, the same lookup can also run inside constant
  // expressions.
  for (const DispatchEntry& entry : kDispatchTable)
    if (entry.code == code) return entry.builder;
  // Returned for 0, for any unparseable upcode and for any code with no entry; CreatSendData then
  // logs the code error and returns false without touching the database.
  return nullptr;
}

}  // namespace kovo::builders
