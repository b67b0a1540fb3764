#pragma once
// What shows the server: the main window when there is a desktop; without one no window is made
// and the headless screen stands in. Either runs start-up, closes in order on a confirmed close
// and then reports closed(). Main thread.

#include <QObject>
#include <memory>

#include "server/app/headless_screen.h"
#include "server/app/server_core.h"
#include "server/window/main_window.h"

namespace kovo::program {

class ServerFront final : public QObject {
  Q_OBJECT

 public:
  ServerFront(app::ServerCore& core, bool desktop, QObject* parent = nullptr);
  ~ServerFront() override;

  // Start-up; the window, when there is one, is shown afterwards.
  void Start();
  // A close that needs no questions (a signal, the last automation client gone).
  void CloseConfirmed();
  // Another copy asked for this one: the window comes to the front.
  void BringToFront();

  // The main window, or nullptr without a desktop.
  window::TFrmMain* mainWindow() const { return window_.get(); }

 signals:
  void closed();

 private:
  std::unique_ptr<window::TFrmMain> window_;
  std::unique_ptr<app::HeadlessScreen> headless_;
};

}  // namespace kovo::program
