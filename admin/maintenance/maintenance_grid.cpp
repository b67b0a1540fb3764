/*
 * Qt table model over a vector of rows of cp949 strings. The window's logic appends rows and sets
 * cells, and each change is announced through the model's begin/end calls or dataChanged, so the
 * attached view redraws. Headings and the column count come from the span given at construction;
 * it only refers to the caller's columns, which must outlive the model.
 */
#include "admin/maintenance/maintenance_grid.h"

#include <stdexcept>

#include "platform/text.h"

namespace kovo::admin {

MaintenanceGrid::MaintenanceGrid(std::span<const GridColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(columns) {}

int MaintenanceGrid::rowCount(const QModelIndex& parent) const {
  // A valid parent has no children, since the model is a flat table.
  return parent.isValid() ? 0 : rows();
}

int MaintenanceGrid::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant MaintenanceGrid::data(const QModelIndex& index, int role) const {
  // Outside the rows or columns nothing is shown.
  if (!index.isValid() || index.row() >= rows() || index.column() >= columnCount()) return {};
  if (role == Qt::DisplayRole) return text::toQString(cell(index.row(), index.column()));
  if (role == Qt::TextAlignmentRole && index.column() == kStatusColumn) {
    return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
  }
  return {};
}

QVariant MaintenanceGrid::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
  if (role == Qt::DisplayRole) {
    const std::string_view heading = columns_[section].heading;
    return QString::fromUtf8(heading.data(), static_cast<qsizetype>(heading.size()));
  }
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
  return {};
}

void MaintenanceGrid::clear() {
  // Skipping the reset when empty spares the view a needless refresh.
  if (cells_.empty()) return;
  beginResetModel();
  cells_.clear();
  endResetModel();
}

int MaintenanceGrid::append(std::vector<std::string> cells) {
  // Pads or trims to the column count: with three columns, {"A"} becomes {"A", "", ""}.
  cells.resize(columns_.size());
  const int row = rows();
  beginInsertRows(QModelIndex(), row, row);
  cells_.push_back(std::move(cells));
  endInsertRows();
  return row;
}

void MaintenanceGrid::setCell(int row, int column, const std::string& text) {
  // at() throws std::out_of_range on a bad row or column before any signal is sent.
  cells_.at(row).at(column) = text;
  emit dataChanged(index(row, column), index(row, column));
}

void MaintenanceGrid::setColumn(int column, const std::string& text) {
  // Without rows, rows() - 1 would be -1 and give an invalid end index.
  if (cells_.empty()) return;
  for (auto& row : cells_) row.at(column) = text;
  emit dataChanged(index(0, column), index(rows() - 1, column));
}

const std::string& MaintenanceGrid::cell(int row, int column) const {
  return cells_.at(row).at(column);
}

}  // namespace kovo::admin
