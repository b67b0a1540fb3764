#pragma once
// The bank grid sgBankStat: a heading row, then one row per trading bank with its name,
// receiver id, firm id and open state in words, plus the bank code and service in two columns
// that are stored but not shown. Row 0 and column 0 look fixed. Texts are cp949 outside.

#include <QTableWidget>
#include <string>

#include "server/banks/bank_list.h"

namespace kovo::window {

inline constexpr int kBankGridColumns = 6;
inline constexpr int kBankGridVisibleColumns = 4;

// "Y" -> "개시완료", "N" -> "미개시", "E" -> "장애중", anything else "" (first character only).
std::string GetOpenStatName(std::string_view State);

// Columns, widths, row height, whole-row selection; every cell centred.
void SetUpBankGrid(QTableWidget& grid);
// Row 0, columns 0 to 3: "거래은행", "수신자ID", "업체코드", "개시여부".
void ShowBankGridHeadings(QTableWidget& grid);
// Rewrites the rows below the headings from the bank records, as a whole.
void ShowBankStat(QTableWidget& grid, const banks::BankList& banks);
// The text of a cell, "" for an empty or missing one.
std::string BankGridCell(const QTableWidget& grid, int row, int column);

}  // namespace kovo::window
