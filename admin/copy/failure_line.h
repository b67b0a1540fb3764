#pragma once
// The daily-log line that names a row a copy could not write.

#include <string>
#include <string_view>

#include "admin/copy/table_copy.h"

namespace kovo::admin {

// "백업 실패(" (restore "복구 실패("), the table's label and ")"; for a dated table padded with
// blanks to 34 bytes and followed by "전문번호 : " + number + "  전문전송일 : " + date
// ("통지번호 : " and "  통지전송일 : " for a notice wording). cp949.
std::string FailureLine(const TableCopy& table, CopyDirection direction, std::string_view number,
                        std::string_view date);

// The line of the message-number counter: "백업 실패(전문생성테이블)" or "복구 실패(...)".
std::string CounterFailureLine(CopyDirection direction);

}  // namespace kovo::admin
