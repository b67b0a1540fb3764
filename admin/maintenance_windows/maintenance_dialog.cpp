/*
 * Implements the shared dialog base: the constructor sets the name, modality and a 12-pixel font.
 * showBusy swaps the wait cursor in and out. The first showEvent centres the window and then calls
 * the subclass's FormActivate.
 */
#include "admin/maintenance_windows/maintenance_dialog.h"

#include <QFont>
#include <QScreen>

namespace kovo::admin {
namespace {

// The middle of the parent window, or of the screen without one.
void CentreOnParent(QWidget& window) {
  QRect area;
  if (const QWidget* parent = window.parentWidget()) {
    area = parent->window()->frameGeometry();
  } else if (const QScreen* screen = window.screen()) {
    area = screen->availableGeometry();
  }
  // With no parent and no screen, the area stays invalid and the window keeps its position;
  // otherwise the window is shifted so its centre lies on the area's centre.
  if (area.isValid()) window.move(area.center() - window.rect().center());
}

}  // namespace

MaintenanceDialog::MaintenanceDialog(const char* objectName, QWidget* parent) : QDialog(parent) {
  setObjectName(QString::fromLatin1(objectName));
  setModal(true);
  QFont text = font();
  text.setPixelSize(12);  // as the buttons' captions
  setFont(text);
}

void MaintenanceDialog::showBusy(bool running) {
  if (running) {
    setCursor(Qt::WaitCursor);
  } else {
    unsetCursor();
  }
}

void MaintenanceDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Later shows after a hide neither recentre the window nor run FormActivate again.
  if (activated_) return;
  activated_ = true;
  CentreOnParent(*this);
  FormActivate();
}

}  // namespace kovo::admin
