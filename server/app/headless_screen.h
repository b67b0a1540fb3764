#pragma once
// The screen of a server without a desktop: it runs start-up and shut-down and shows nothing.
// No database settings window can be offered: start-up waits for the database instead. The
// close asks nothing: a service stopped by a signal closes as a confirmed close does, also while
// start-up waits for the database. Main thread.

#include <QObject>

#include "server/app/server_core.h"
#include "server/app/server_screen.h"

namespace kovo::app {

class HeadlessScreen final : public QObject, public ServerScreen {
  Q_OBJECT

 public:
  explicit HeadlessScreen(ServerCore& core, QObject* parent = nullptr);

  // Start-up.
  void Start();
  // Shuts the server down in order and emits closed(). A request that arrives while start-up
  // runs waits until it has ended.
  void CloseConfirmed();

  bool RunDatabaseSettings() override { return false; }
  bool WaitsForDatabase() const override { return true; }
  void HideLoginPanel() override {}
  void ShowCaption(const std::string&) override {}
  void ShowSmsMember(bool) override {}
  void ShowBankGridHeadings() override {}
  void ShowBankStat() override {}
  void ShowStatusPanel(int, const std::string&) override {}
  void Minimise() override {}
  int ConnectedUserCount() const override;

 signals:
  void closed();

 private:
  ServerCore& core_;
  bool closed_ = false;
};

}  // namespace kovo::app
