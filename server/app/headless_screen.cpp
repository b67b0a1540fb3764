/*
 * Drives ServerCore without a display, turning a close request into an ordered shut-down once
 * start-up has ended.
 */
#include "server/app/headless_screen.h"

#include <QTimer>

namespace kovo::app {

HeadlessScreen::HeadlessScreen(ServerCore& core, QObject* parent) : QObject(parent), core_(core) {}

void HeadlessScreen::Start() { core_.Start(*this); }

void HeadlessScreen::CloseConfirmed() {
  if (closed_) return;
  if (core_.state() == ServerCore::State::kStarting) {
    // Tries again from the event loop, once per turn, until the core leaves kStarting; closed_
    // stays false, so the retry is not dropped.
    QTimer::singleShot(0, this, [this] { CloseConfirmed(); });
    return;
  }
  closed_ = true;
  core_.ShutDown();
  emit closed();
}

int HeadlessScreen::ConnectedUserCount() const {
  return static_cast<int>(core_.clientLink().ListedUsers().size());
}

}  // namespace kovo::app
