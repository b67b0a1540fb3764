#pragma once
// The result grid of a maintenance window as a model: one row per table processed, cells as
// cp949 text. The window's grid view shows it; the header and the status column (column 1) are
// centred. Main thread only.

#include <QAbstractTableModel>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kovo::admin {

struct GridColumn {
  std::string_view heading;  // UTF-8
  int width;                 // pixels
};

class MaintenanceGrid : public QAbstractTableModel {
  Q_OBJECT

 public:
  static constexpr int kStatusColumn = 1;

  explicit MaintenanceGrid(std::span<const GridColumn> columns, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

  std::span<const GridColumn> columns() const { return columns_; }

  void clear();
  // Appends a row (missing cells empty) and returns its index.
  int append(std::vector<std::string> cells);
  void setCell(int row, int column, const std::string& text);
  // Every row's cell of `column` set to `text`.
  void setColumn(int column, const std::string& text);

  int rows() const { return static_cast<int>(cells_.size()); }
  const std::string& cell(int row, int column) const;

 private:
  std::span<const GridColumn> columns_;
  std::vector<std::vector<std::string>> cells_;
};

}  // namespace kovo::admin
