/*
 * Builds the table maintenance window and hands its button clicks and the database box's focus to
 * TableMaintenance. The constructor builds every control before it connects stateChanged. It then
 * calls showState once so the buttons start in the logic's state; each later change redraws
 * through the same slot. FormActivate, called on the first show, lists the tables. Every way of
 * closing ends in reject, which refuses while a run is going on.
 */
#include "admin/maintenance_windows/optimize_window.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

#include "admin/maintenance_windows/maintenance_controls.h"
#include "controls/desktop_keys.h"
#include "controls/orvik_button.h"
#include "platform/text.h"

namespace kovo::admin {

Tfrm_Optimize::Tfrm_Optimize(const MaintenanceContext& context, QWidget* parent)
    : MaintenanceDialog("frm_Optimize", parent), logic_(EnvironmentOf(context)) {
  buildControls();
  // The connection has to follow buildControls: showState dereferences the widget pointers, which
  // are null until then.
  connect(&logic_, &TableMaintenance::stateChanged, this, &Tfrm_Optimize::showState);
  showState();
}

void Tfrm_Optimize::buildControls() {
  const OptimizeWindowTexts& texts = logic_.texts();
  setWindowTitle(Utf8(texts.caption));
  setFixedSize(texts.width, texts.height);

  // Widgets are created without a parent and are reparented to the dialog when added to the layout
  // installed on it.
  auto* database = new QWidget;
  database->setObjectName(QStringLiteral("pnl_database"));
  edt_database = new QLineEdit(Utf8(texts.databaseDefault));
  edt_database->setObjectName(QStringLiteral("edt_database"));
  edt_database->setReadOnly(true);  // it shows the live database; nothing reads it back
  // The filter lets eventFilter see the box's focus-in and turn it into edt_databaseEnter.
  edt_database->installEventFilter(this);
  auto* databaseRow = new QHBoxLayout(database);
  databaseRow->setContentsMargins(12, 8, 12, 8);
  databaseRow->addWidget(new QLabel(Utf8(texts.databaseLabel)));
  databaseRow->addWidget(edt_database, 1);

  grd_allbank = MakeGridView("grd_allbank", false);
  // The grid belongs to logic_, a member, so it lives as long as the view that shows it.
  ShowGrid(*grd_allbank, logic_.grid());

  btn_proceed = MakeButton({texts.optimizeButton}, "btn_proceed");
  btn_StatCheck = MakeButton({texts.checkButton}, "btn_StatCheck");
  btn_Recovery = MakeButton({texts.recoverButton}, "btn_Recovery");
  btn_close = MakeButton({texts.closeButton}, "btn_close");

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(MakeHeading(texts.databasePanel, "lb_database"));
  layout->addWidget(database);
  layout->addWidget(MakeHeading(texts.resultHeading, "lb_result"));
  layout->addWidget(grd_allbank, 1);
  layout->addWidget(MakeButtonPanel({btn_proceed, btn_StatCheck, btn_Recovery, btn_close}));

  connect(btn_proceed, &controls::TOrvikButton::OnClick, this, &Tfrm_Optimize::btn_proceedClick);
  connect(btn_StatCheck, &controls::TOrvikButton::OnClick, this,
          &Tfrm_Optimize::btn_StatCheckClick);
  connect(btn_Recovery, &controls::TOrvikButton::OnClick, this, &Tfrm_Optimize::btn_RecoveryClick);
  connect(btn_close, &controls::TOrvikButton::OnClick, this, &Tfrm_Optimize::btn_closeClick);
  controls::ApplyDesktopKeys(*this);
}

bool Tfrm_Optimize::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edt_database && event->type() == QEvent::FocusIn) edt_databaseEnter();
  // Returns the base result rather than true, so the focus event still reaches the line edit.
  return QDialog::eventFilter(watched, event);
}

void Tfrm_Optimize::showState() {
  const bool running = logic_.running();
  // Recovery is left out of this loop: its enabled state comes only from recoveryEnabled, whether
  // or not a run is going on.
  for (controls::TOrvikButton* button : {btn_proceed, btn_StatCheck, btn_close}) {
    button->setEnabled(!running);
  }
  btn_Recovery->setEnabled(logic_.recoveryEnabled());
  edt_database->setEnabled(logic_.databaseBoxEnabled());
  // An empty name leaves the box's current text, the default text at first.
  if (!logic_.databaseName().empty()) edt_database->setText(text::toQString(logic_.databaseName()));
  showBusy(running);
}

void Tfrm_Optimize::FormActivate() { logic_.activate(); }

void Tfrm_Optimize::btn_proceedClick() { logic_.optimize(); }

void Tfrm_Optimize::btn_StatCheckClick() { logic_.checkStatus(); }

void Tfrm_Optimize::btn_RecoveryClick() { logic_.recover(); }

void Tfrm_Optimize::btn_closeClick() { reject(); }

void Tfrm_Optimize::edt_databaseEnter() { logic_.enterDatabaseBox(); }

void Tfrm_Optimize::reject() {
  // While a run goes on, the close button, the close box and Escape all end here and do nothing.
  if (logic_.running()) return;
  QDialog::reject();
}

}  // namespace kovo::admin
