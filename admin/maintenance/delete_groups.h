#pragma once
// The groups of tables that the delete window empties for a date range, in processing order.

#include <array>
#include <span>
#include <string_view>

namespace kovo::admin {

struct DeleteEntry {
  std::string_view table;           // grid column 0
  std::string_view description;     // grid column 2, UTF-8
  std::string_view statementTable;  // the table as the statement writes it
  std::string_view column;          // the date compared
  // Every row dated before today, whatever the range: the open state and the counters of
  // past days.
  bool beforeToday = false;
};

namespace delete_groups {
using E = DeleteEntry;
constexpr bool kBeforeToday = true;

inline constexpr E kOpenState{"STARTCMS", "개시전문자료", "startcms", "receivedate", kBeforeToday};
inline constexpr E kCounter{"DESCALLOC", "전문번호자료", "descalloc", "descdate", kBeforeToday};

inline constexpr std::array kTransfers{
    E{"CMSJICHE102", "주류수납이체자료", "cmsjiche102", "senddate"},
    E{"CMSJICHE103", "주류지급이체자료", "cmsjiche103", "senddate"},
    E{"GICHE", "일반이체자료", "giche", "senddate"},
    E{"ICHERESULT", "일반이체처리결과조회자료", "icheresult", "senddate"},
    E{"ICHERESULT_102", "주류수납이체결과조회자료", "icheresult_102", "senddate"},
    E{"ICHERESULT_103", "주류지급이체결과조회자료", "icheresult_103", "senddate"},
    kOpenState,
    kCounter,
};
// The re-request tables go by the date of the notice they ask for again.
inline constexpr std::array kNotices{
    E{"DRAFT", "보관어음통지자료", "draft", "draft_senddate"},
    E{"DRAFT_ORDER", "보관어음결번요구자료", "draft_order", "draft_senddate"},
    E{"DEPOSIT", "예금거래명세통지자료", "deposit", "deposit_senddate"},
    E{"DEPOSIT_ORDER", "예금거래명세결번요구자료", "deposit_order", "deposit_senddate"},
    E{"TA_ICHE_ERR", "타행이체불능통지자료", "ta_iche_err", "err_senddate"},
    E{"TA_ICHE_ORDER", "타행이체불능결번요구자료", "ta_iche_order", "TA_ICHE_senddate"},
    kOpenState,
    kCounter,
};
inline constexpr std::array kEnquiries{
    E{"TRSUM", "거래집계요구자료", "trsum", "senddate"},
    E{"TA_NAME_SEARCH", "타행이체성명조회자료", "ta_name_search", "senddate"},
    E{"AMT_SEARCH", "잔액조회자료", "amt_search", "senddate"},
    kOpenState,
    kCounter,
};
}  // namespace delete_groups

inline constexpr std::array<std::span<const DeleteEntry>, 3> kDeleteGroups = {
    delete_groups::kTransfers, delete_groups::kNotices, delete_groups::kEnquiries};

}  // namespace kovo::admin
