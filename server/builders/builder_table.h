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

struct DispatchEntry {
  std::int64_t code;  // the 7-digit message code read as a number
  const BuilderDefinition* builder;
};

// Every message code the server builds requests for from client rows.
inline constexpr DispatchEntry kDispatchTable[] = {
    {100100, &kCreateGicheData},     {101100, &kCreateGicheData},
    {102100, &kCreateJuruSunabData}, {103100, &kCreateJuruIcheData},
    {300400, &kCreateVAS_TrsumData},
};

constexpr bool IsWellFormedTable() {
  for (std::size_t i = 0; i < std::size(kDispatchTable); ++i) {
    if (!IsWellFormed(*kDispatchTable[i].builder)) return false;
    for (std::size_t j = 0; j < i; ++j)
      if (kDispatchTable[j].code == kDispatchTable[i].code) return false;
  }
  return true;
}
static_assert(IsWellFormedTable());

// The builder of `code`, or nullptr for a code without one.
constexpr const BuilderDefinition* FindBuilder(std::int64_t code) {
  for (const DispatchEntry& entry : kDispatchTable)
    if (entry.code == code) return entry.builder;
  return nullptr;
}

}  // namespace kovo::builders
