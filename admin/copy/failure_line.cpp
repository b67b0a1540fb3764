/*
 * Composes the cp949 failure line for the daily log: a direction prefix with the label in
 * brackets, followed, for a dated table only, by a number and a date.
 */
#include "admin/copy/failure_line.h"

#include "platform/text.h"

namespace kovo::admin {
namespace {

constexpr std::size_t kDatedLabelWidth = 34;  // bytes, before the number

std::string Opening(CopyDirection direction, std::string_view label) {
  return (direction == CopyDirection::kBackup ? "백업 실패("_cp949 : "복구 실패("_cp949) +
         text::toCp949(label) + ")";
}

}  // namespace

std::string FailureLine(const TableCopy& table, CopyDirection direction, std::string_view number,
                        std::string_view date) {
  std::string line = Opening(direction, table.label);
  // A whole-table copy has no number or date to name.
  if (table.rangeColumn.empty()) return line;
  // Pads with blanks so the number's caption starts at byte 34 of the cp949 text. A longer opening
  // gets no blank at all.
  if (line.size() < kDatedLabelWidth) line.append(kDatedLabelWidth - line.size(), ' ');
  const bool notice = table.wording == FailureWording::kNotice;
  line += notice ? "통지번호 : "_cp949 : "전문번호 : "_cp949;
  line += number;
  line += notice ? "  통지전송일 : "_cp949 : "  전문전송일 : "_cp949;
  line += date;
  return line;
}

std::string CounterFailureLine(CopyDirection direction) {
  return Opening(direction, "전문생성테이블");
}

}  // namespace kovo::admin
