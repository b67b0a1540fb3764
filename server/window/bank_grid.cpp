/*
 * Shapes and fills the bank QTableWidget. SetUpBankGrid sets the columns, hiding the two stored
 * columns, once; ShowBankGridHeadings writes row 0; ShowBankStat sizes the grid to one row per
 * record below it and rewrites every cell. BankGridCell reads a cell back as cp949. Every cell is
 * made by setCell, which centres its text and gives row 0 and column 0 the button colour.
 */
#include "server/window/bank_grid.h"

#include <QHeaderView>

#include "platform/text.h"

namespace kovo::window {
namespace {

constexpr int kRowHeight = 21;
// Widths of the four visible columns only; the two hidden columns keep the default.
constexpr int kColumnWidths[kBankGridVisibleColumns] = {100, 120, 119, 66};

void setCell(QTableWidget& grid, int row, int column, const std::string& cp949) {
  auto* item = new QTableWidgetItem(text::toQString(cp949));
  item->setTextAlignment(Qt::AlignCenter);
  const bool fixed = row == 0 || column == 0;
  if (fixed) item->setBackground(grid.palette().button());
  // The heading row is not a bank: it cannot be selected.
  item->setFlags(row == 0 ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  // The grid owns the new item and drops any item the cell held before.
  grid.setItem(row, column, item);
}

}  // namespace

std::string GetOpenStatName(std::string_view State) {
  // Only the first character decides: "YES" shows as "개시완료"; an empty state shows nothing.
  if (State.empty()) return {};
  switch (State.front()) {
    case 'Y':
      return "개시완료"_cp949;
    case 'N':
      return "미개시"_cp949;
    case 'E':
      return "장애중"_cp949;
    default:
      return {};
  }
}

void SetUpBankGrid(QTableWidget& grid) {
  grid.setColumnCount(kBankGridColumns);
  grid.setRowCount(1);
  grid.horizontalHeader()->hide();
  grid.verticalHeader()->hide();
  grid.verticalHeader()->setDefaultSectionSize(kRowHeight);
  for (int column = 0; column < kBankGridVisibleColumns; ++column) {
    grid.setColumnWidth(column, kColumnWidths[column]);
  }
  for (int column = kBankGridVisibleColumns; column < kBankGridColumns; ++column) {
    grid.setColumnHidden(column, true);
  }
  grid.setSelectionBehavior(QAbstractItemView::SelectRows);
  grid.setSelectionMode(QAbstractItemView::SingleSelection);
  grid.setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void ShowBankGridHeadings(QTableWidget& grid) {
  // Makes sure row 0 exists when called on a grid with no rows.
  if (grid.rowCount() < 1) grid.setRowCount(1);
  const std::string headings[kBankGridVisibleColumns] = {"거래은행"_cp949, "수신자ID"_cp949,
                                                         "업체코드"_cp949, "개시여부"_cp949};
  for (int column = 0; column < kBankGridVisibleColumns; ++column) {
    setCell(grid, 0, column, headings[column]);
  }
}

void ShowBankStat(QTableWidget& grid, const banks::BankList& banks) {
  // Records plus the heading row; setRowCount keeps row 0's items, and with no banks only the
  // headings remain.
  grid.setRowCount(static_cast<int>(banks.size()) + 1);
  int row = 1;
  for (const banks::TConfig& bank : banks.records()) {
    // OpenStat is one character, wrapped as a one-character string; BankID and Service fill
    // columns 4 and 5, which SetUpBankGrid hides.
    const std::string cells[kBankGridColumns] = {
        bank.BankName, bank.RecvID, bank.FirmID, GetOpenStatName(std::string(1, bank.OpenStat)),
        bank.BankID,   bank.Service};
    for (int column = 0; column < kBankGridColumns; ++column) {
      setCell(grid, row, column, cells[column]);
    }
    ++row;
  }
  grid.viewport()->update();
}

std::string BankGridCell(const QTableWidget& grid, int row, int column) {
  const QTableWidgetItem* item = grid.item(row, column);
  // A cell never filled has no item and reads as "".
  return item != nullptr ? text::fromQString(item->text()) : std::string();
}

}  // namespace kovo::window
