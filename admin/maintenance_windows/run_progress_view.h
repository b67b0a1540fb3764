#pragma once
// How far a long run has come, as a window shows it: the table at work and its rows done of rows
// to do.

#include <QWidget>

#include "admin/maintenance/run_progress.h"

class QLabel;
class QProgressBar;

namespace kovo::admin {

// Empty, without its bar, while no table is at work.
class RunProgressView : public QWidget {
  Q_OBJECT

 public:
  explicit RunProgressView(QWidget* parent = nullptr);

  void display(const RunProgress& progress);
  // "GICHE 1500 / 6000", as the daily log writes it; empty when idle.
  QString text() const;

  QLabel* lb_progress = nullptr;
  QProgressBar* pgb_rows = nullptr;
};

}  // namespace kovo::admin
