/*
 * Builds the search panel: a group list, two date pickers and the run button, laid out in a grid.
 * Tab and Enter both go list, from, to, run. The window reads the chosen group index and the two
 * dates through group(), from() and to().
 */
#include "admin/maintenance_windows/date_range_panel.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>

#include "admin/maintenance/window_texts.h"
#include "admin/maintenance_windows/maintenance_controls.h"

namespace kovo::admin {
namespace {

QDateEdit* MakeDatePicker(const char* objectName) {
  auto* picker = new QDateEdit;
  picker->setObjectName(QString::fromLatin1(objectName));
  picker->setCalendarPopup(true);
  // The short date of the operators' locale.
  picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  // The width is fixed from the picker's own size hint, so the formatted date is not cut off.
  picker->setMinimumWidth(picker->sizeHint().width());
  return picker;
}

}  // namespace

DateRangePanel::DateRangePanel(const DateRangePanelTexts& texts, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("pnl_search"));
  cmb_dataname = new QComboBox;
  cmb_dataname->setObjectName(QStringLiteral("cmb_dataname"));
  // Items are added in the order of texts.groups, so group() returns an index into that same span.
  for (std::string_view group : texts.groups) cmb_dataname->addItem(Utf8(group));
  dtpkr_from = MakeDatePicker("dtpkr_from");
  dtpkr_to = MakeDatePicker("dtpkr_to");
  btn_search = MakeButton({texts.runButton[0], texts.runButton[1]}, "btn_search");
  // The two-line caption needs a fixed 56 by 52 button.
  btn_search->setFixedSize(56, 52);

  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setHorizontalSpacing(4);
  layout->addWidget(new QLabel(Utf8(texts.groupLabel)), 0, 0);
  // The list spans the four columns of the date row below it: from, its label, to and its label.
  layout->addWidget(cmb_dataname, 0, 1, 1, 4);
  layout->addWidget(new QLabel(Utf8(kPeriodLabel)), 1, 0);
  layout->addWidget(dtpkr_from, 1, 1);
  layout->addWidget(new QLabel(Utf8(kFromLabel)), 1, 2);
  layout->addWidget(dtpkr_to, 1, 3);
  layout->addWidget(new QLabel(Utf8(kToLabel)), 1, 4);
  // The run button takes both rows of the last column, beside the list and the dates.
  layout->addWidget(btn_search, 0, 5, 2, 1);
  // Only the two picker columns grow when the panel widens; the labels keep their width.
  layout->setColumnStretch(1, 1);
  layout->setColumnStretch(3, 1);

  setTabOrder(cmb_dataname, dtpkr_from);
  setTabOrder(dtpkr_from, dtpkr_to);
  setTabOrder(dtpkr_to, btn_search);
  // The helper is parented to the panel, so it lives exactly as long as the panel does.
  new EnterMovesFocus({cmb_dataname, dtpkr_from, dtpkr_to, btn_search}, this);
}

void DateRangePanel::setDates(const QDate& day) {
  dtpkr_from->setDate(day);
  dtpkr_to->setDate(day);
}

QDate DateRangePanel::from() const { return dtpkr_from->date(); }

QDate DateRangePanel::to() const { return dtpkr_to->date(); }

int DateRangePanel::group() const { return cmb_dataname->currentIndex(); }

void DateRangePanel::selectFirstGroup() {
  cmb_dataname->setCurrentIndex(0);
  // The focus goes to the list so the operator can start choosing at once.
  cmb_dataname->setFocus(Qt::OtherFocusReason);
}

void DateRangePanel::setRunning(bool running) {
  // The same four controls are switched together, so none can be changed or pressed during a run.
  for (QWidget* control :
       std::initializer_list<QWidget*>{cmb_dataname, dtpkr_from, dtpkr_to, btn_search}) {
    control->setEnabled(!running);
  }
}

}  // namespace kovo::admin
