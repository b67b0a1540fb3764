/*
 * Lays out the progress label and bar and maps a RunProgress onto them. With no table, both are
 * cleared and the bar is hidden. Otherwise the label reads table, rows done and rows to do, and
 * the bar shows the share done in a million steps.
 */
#include "admin/maintenance_windows/run_progress_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <algorithm>

namespace kovo::admin {

RunProgressView::RunProgressView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pnl_progress"));
  lb_progress = new QLabel;
  lb_progress->setObjectName(QStringLiteral("lb_progress"));
  pgb_rows = new QProgressBar;
  pgb_rows->setObjectName(QStringLiteral("pgb_rows"));
  pgb_rows->setTextVisible(false);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(8, 2, 8, 2);
  layout->addWidget(lb_progress, 3);
  layout->addWidget(pgb_rows, 2);
  // Reserving the bar's height keeps the window from resizing when the bar hides or shows.
  setMinimumHeight(pgb_rows->sizeHint().height() + 4);  // the same whether the bar shows or not
  display(RunProgress());
}

void RunProgressView::display(const RunProgress& progress) {
  pgb_rows->setVisible(!progress.table.empty());
  if (progress.table.empty()) {
    lb_progress->clear();
    pgb_rows->reset();
    return;
  }
  lb_progress->setText(QString::fromStdString(progress.table + " " +
                                              std::to_string(progress.rowsDone) + " / " +
                                              std::to_string(progress.rowsToDo)));
  // The bar counts in int; a share of a million steps is fine-grained enough.
  constexpr int kSteps = 1000000;
  const std::uint64_t toDo = std::max<std::uint64_t>(progress.rowsToDo, 1);
  const std::uint64_t done = std::min(progress.rowsDone, toDo);
  pgb_rows->setRange(0, kSteps);
  pgb_rows->setValue(progress.rowsToDo == 0 ? kSteps : static_cast<int>(done * kSteps / toDo));
}

QString RunProgressView::text() const { return lb_progress->text(); }

}  // namespace kovo::admin
