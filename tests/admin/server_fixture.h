#pragma once
// The live and the backup database as the server holds them (its ServerDatabase), a program
// folder with a config.ini that reaches the live one, and the context the server gives the
// maintenance windows.

#include <QApplication>
#include <functional>
#include <string>
#include <vector>

#include "admin/maintenance_windows/maintenance_context.h"
#include "server/database/server_database.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_application.h"
#include "tests/support/test_database.h"

namespace kovo::admin {

// Not a test fixture itself, so a test can check what it needs before making the databases.
class MaintenanceServer {
 public:
  MaintenanceServer() {
    TestGuiApplication();
    home_.writeDatabaseSectionFor(live_.settings());
    server_.Mydb1().setSettings(live_.settings());
    server_.Mydb1().connect();
    server_.MybackupDB().setSettings(backup_.settings());
  }

  // Serving the program's events processes Qt's and then calls served_; the daily log goes to
  // log_.
  MaintenanceContext Context() {
    MaintenanceContext context{server_};
    context.backupDatabase = backup_.name();
    context.serveEvents = [this] {
      QApplication::processEvents();
      if (served_) served_();
    };
    context.writeLog = [this](const std::string& line) { log_.push_back(line); };
    context.programFolder = home_.path();
    return context;
  }

  db::Connection& live() { return live_.connection(); }
  db::Connection& backup() { return backup_.connection(); }

  TestDatabase live_;
  TestDatabase backup_;
  TestConfigFolder home_;
  database::ServerDatabase server_;
  ScriptedDialogs dialogs_;
  ScopedDialogs useDialogs_{dialogs_};
  std::vector<std::string> log_;
  std::function<void()> served_;
};

}  // namespace kovo::admin
