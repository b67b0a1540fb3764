/*
 * Builds either the main window, with its operator windows hooked, or the headless screen, and
 * sends each call to whichever exists. Only one of window_ and headless_ is set, and its closed
 * signal is relayed as ServerFront::closed.
 */
#include "server/program/server_front.h"

#include "server/program/operator_windows.h"

namespace kovo::program {

ServerFront::ServerFront(app::ServerCore& core, bool desktop, QObject* parent) : QObject(parent) {
  if (desktop) {
    window_ = std::make_unique<window::TFrmMain>(core);
    SetOperatorWindows(*window_);
    connect(window_.get(), &window::TFrmMain::closed, this, &ServerFront::closed);
  } else {
    headless_ = std::make_unique<app::HeadlessScreen>(core);
    connect(headless_.get(), &app::HeadlessScreen::closed, this, &ServerFront::closed);
  }
}

ServerFront::~ServerFront() = default;

void ServerFront::Start() {
  if (window_) {
    window_->FormCreate();
    window_->show();
  } else {
    headless_->Start();
  }
}

void ServerFront::CloseConfirmed() {
  if (window_) {
    window_->CloseConfirmed();
  } else {
    headless_->CloseConfirmed();
  }
}

void ServerFront::BringToFront() {
  // Without a window there is nothing to raise, so the request is dropped.
  if (window_) window_->BringToFront();
}

}  // namespace kovo::program
