#pragma once
// The groups of tables that the backup and restore windows copy, in copy order.

#include <array>
#include <span>
#include <string_view>

namespace kovo::admin {

// The message-number counter, copied with the range in every group and never deleted.
inline constexpr std::string_view kCounterTableName = "DESCALLOC";

struct CopyGroupEntry {
  std::string_view table;        // grid column 0, and the table copy of that name
  std::string_view description;  // grid column 2, UTF-8
  bool restoreOnly = false;
  bool deletedAfterCopy = false;  // the delete step removes its copied range
};

namespace copy_groups {
using E = CopyGroupEntry;
constexpr bool kRestoreOnly = true;
constexpr bool kDeleted = true;

inline constexpr std::array kSettings{
    E{"ALLBANK", "모든은행자료", kRestoreOnly},
    E{"BANK", "거래은행자료"},
    E{"CONFIG", "네트웍환경설정"},
    E{"CONVERTG", "일반-자료변환자료"},
    E{"CONVERTG_S", "일반-자료변환(자동)"},
    E{"CONVERTJ", "주류-자료변환"},
    E{"CONVERTJ_S", "주류-자료변환(자동)"},
    E{"DAESANG", "모든은행자료"},
    E{"USERS", "사용자설정"},
    E{kCounterTableName, "전문번호자료"},
};
inline constexpr std::array kTransfers{
    E{"CMSJICHE102", "주류수납이체자료", false, kDeleted},
    E{"CMSJICHE103", "주류지급이체자료", false, kDeleted},
    E{"GICHE", "일반이체자료", false, kDeleted},
    E{"ICHERESULT", "일반이체처리결과조회자료", false, kDeleted},
    E{"ICHERESULT_102", "주류수납이체결과조회자료", false, kDeleted},
    E{"ICHERESULT_103", "주류지급이체결과조회자료", false, kDeleted},
    E{kCounterTableName, "전문번호자료"},
};
inline constexpr std::array kNotices{
    E{"DRAFT", "보관어음통지자료", false, kDeleted},
    E{"DRAFT_ORDER", "보관어음결번요구자료", false, kDeleted},
    E{"DEPOSIT", "예금거래명세통지자료", false, kDeleted},
    E{"DEPOSIT_ORDER", "예금거래명세결번요구자료", false, kDeleted},
    E{"TA_ICHE_ERR", "타행이체불능통지자료", false, kDeleted},
    E{"TA_ICHE_ORDER", "타행이체불능결번요구자료", false, kDeleted},
    E{kCounterTableName, "전문번호자료"},
};
inline constexpr std::array kEnquiries{
    E{"TRSUM", "거래집계요구자료", false, kDeleted},
    E{"TA_NAME_SEARCH", "타행이체성명조회자료", false, kDeleted},
    E{"AMT_SEARCH", "잔액조회자료", false, kDeleted},
    E{kCounterTableName, "전문번호자료"},
};
}  // namespace copy_groups

// The groups in the order of the window's list; group 0 is never deleted.
inline constexpr std::array<std::span<const CopyGroupEntry>, 4> kCopyGroups = {
    copy_groups::kSettings, copy_groups::kTransfers, copy_groups::kNotices,
    copy_groups::kEnquiries};

}  // namespace kovo::admin
