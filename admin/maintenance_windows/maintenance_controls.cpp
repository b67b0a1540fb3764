#include "admin/maintenance_windows/maintenance_controls.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTableView>
#include <QWidget>

#include "controls/house_style.h"

namespace kovo::admin {

QString Utf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

controls::TOrvikButton* MakeButton(std::initializer_list<std::string_view> captionLines,
                                   const char* objectName, QWidget* parent) {
  auto* button = new controls::TOrvikButton(parent);
  button->setObjectName(QString::fromLatin1(objectName));
  QStringList lines;
  for (std::string_view line : captionLines) lines << Utf8(line);
  button->setCaption(lines.join(u'\n'));
  controls::ApplyHouseStyle(*button);
  controls::ShowPressedColor(*button);
  return button;
}

QTableView* MakeGridView(const char* objectName, bool banded, QWidget* parent) {
  auto* view = new QTableView(parent);
  view->setObjectName(QString::fromLatin1(objectName));
  view->verticalHeader()->hide();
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
  for (std::size_t column = 0; column + 1 < columns.size(); ++column) {
    view.setColumnWidth(static_cast<int>(column), columns[column].width);
  }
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

EnterMovesFocus::EnterMovesFocus(std::initializer_list<QWidget*> chain, QObject* parent)
    : QObject(parent), chain_(chain) {
  for (std::size_t i = 0; i + 1 < chain_.size(); ++i) chain_[i]->installEventFilter(this);
}

bool EnterMovesFocus::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
  const int key = static_cast<QKeyEvent*>(event)->key();
  if (key != Qt::Key_Return && key != Qt::Key_Enter) return QObject::eventFilter(watched, event);
  for (std::size_t i = 0; i + 1 < chain_.size(); ++i) {
    if (chain_[i] == watched) chain_[i + 1]->setFocus(Qt::TabFocusReason);
  }
  return true;
}

}  // namespace kovo::admin
