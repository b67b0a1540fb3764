#pragma once
// The controls every maintenance window builds the same way: its gradient buttons, its result
// grid, its headings and the Enter key that moves on.

#include <QObject>
#include <QString>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "admin/maintenance/maintenance_grid.h"
#include "controls/orvik_button.h"

class QLabel;
class QTableView;
class QWidget;

namespace kovo::admin {

// A UTF-8 text of window_texts.h for a widget.
QString Utf8(std::string_view text);

// A gradient button in the house style whose end colour shows a press, its caption the lines
// given (UTF-8).
controls::TOrvikButton* MakeButton(std::initializer_list<std::string_view> captionLines,
                                   const char* objectName, QWidget* parent = nullptr);

// A read-only grid view: one header row, no row numbers, whole rows selected, alternate rows
// banded when `banded`.
QTableView* MakeGridView(const char* objectName, bool banded, QWidget* parent = nullptr);
// Shows `grid` in `view`, its columns as wide as the grid says but the last, which fills the
// view, following the row that was added or changed last.
void ShowGrid(QTableView& view, MaintenanceGrid& grid);

// The bottom panel: the buttons side by side, sharing its width.
QWidget* MakeButtonPanel(std::initializer_list<controls::TOrvikButton*> buttons,
                         QWidget* parent = nullptr);

// A heading panel in the house colours (" ◎ ..." texts).
QLabel* MakeHeading(std::string_view text, const char* objectName, QWidget* parent = nullptr);

// Enter or Return in one of the controls of the chain moves the focus to the next one and goes
// no further (the dialog's default button does not fire).
class EnterMovesFocus : public QObject {
 public:
  EnterMovesFocus(std::initializer_list<QWidget*> chain, QObject* parent);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::vector<QWidget*> chain_;
};

}  // namespace kovo::admin
