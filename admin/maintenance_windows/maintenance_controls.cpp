/*
 * Builds the controls the maintenance windows share: house-style buttons from caption lines,
 * read-only grid views, the binding of a MaintenanceGrid to a view, the bottom button panel and
 * the dark headings. Each factory creates a new widget under the optional parent. A widget placed
 * in a layout later is reparented there. ShowGrid is the only one that keeps working after it
 * returns: its connections keep the view scrolled to whatever the grid last added or changed.
 */
#include "admin/maintenance_windows/maintenance_controls.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTableView>
#include <QWidget>

#include "controls/house_style.h"

namespace kovo::admin {

// Converts by the view's explicit length, so a string_view that is not null-terminated, or that
// holds a '\0', converts whole.
QString Utf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

controls::TOrvikButton* MakeButton(std::initializer_list<std::string_view> captionLines,
                                   const char* objectName, QWidget* parent) {
  QStringList lines;
  // Each caption line becomes one line of a single caption joined with '\n'; one line gives a
  // plain caption.
  for (std::string_view line : captionLines) lines << Utf8(line);
  return controls::NewHouseButton(lines.join(u'\n'), objectName, controls::PressColor::kShown, 12,
                                  parent);
}

QTableView* MakeGridView(const char* objectName, bool banded, QWidget* parent) {
  auto* view = new QTableView(parent);
  view->setObjectName(QString::fromLatin1(objectName));
  view->verticalHeader()->hide();
  // Rows are 20 pixels high whatever the font.
  view->verticalHeader()->setDefaultSectionSize(20);
  view->horizontalHeader()->setHighlightSections(false);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setAlternatingRowColors(banded);
  view->setWordWrap(false);
  return view;
}

void ShowGrid(QTableView& view, MaintenanceGrid& grid) {
  view.setModel(&grid);
  view.horizontalHeader()->setStretchLastSection(true);
  const std::span<const GridColumn> columns = grid.columns();
  // Skips the last column because setStretchLastSection makes it fill the view. With four columns,
  // widths are set for columns 0 to 2. Writing `column + 1 < size` rather than `column < size - 1`
  // also keeps an empty column list from underflowing.
  for (std::size_t column = 0; column + 1 < columns.size(); ++column) {
    view.setColumnWidth(static_cast<int>(column), columns[column].width);
  }
  // A run that appends rows scrolls to the last row inserted; one that rewrites a row in place
  // scrolls to its first changed cell, so the newest work stays in sight.
  QObject::connect(
      &grid, &QAbstractItemModel::rowsInserted, &view,
      [&view, &grid](const QModelIndex&, int, int last) { view.scrollTo(grid.index(last, 0)); });
  QObject::connect(&grid, &QAbstractItemModel::dataChanged, &view,
                   [&view](const QModelIndex& topLeft) { view.scrollTo(topLeft); });
}

QWidget* MakeButtonPanel(std::initializer_list<controls::TOrvikButton*> buttons, QWidget* parent) {
  auto* panel = new QWidget(parent);
  panel->setObjectName(QStringLiteral("pnl_bottom"));
  auto* layout = new QHBoxLayout(panel);
  layout->setContentsMargins(8, 6, 8, 8);
  for (controls::TOrvikButton* button : buttons) {
    button->setMinimumHeight(30);
    // Every button gets stretch factor 1, so they share the panel's width equally.
    layout->addWidget(button, 1);
  }
  return panel;
}

QLabel* MakeHeading(std::string_view text, const char* objectName, QWidget* parent) {
  auto* heading = new QLabel(Utf8(text), parent);
  heading->setObjectName(QString::fromLatin1(objectName));
  heading->setStyleSheet(
      QStringLiteral("background-color: #34495F; color: white; font-weight: bold; padding: 6px;"));
  return heading;
}

}  // namespace kovo::admin
