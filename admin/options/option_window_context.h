#pragma once
// What the options window takes from the running server: its database, its shared option
// variables (gbSmsID among them, read only), its log, the config.ini it reads at start, and the
// two timers of the main window the window switches. The server outlives the window.

#include <QTimer>
#include <functional>
#include <string>

#include "server/core/log.h"
#include "server/core/shared_settings.h"
#include "server/database/server_database.h"

namespace kovo::admin {

struct OptionWindowContext {
  database::ServerDatabase& database;
  SharedSettings& settings;
  Log& log;
  std::string configIniPath;
  // Sets the client-notice timer from gbCLIENT_NOTI_TIME (the client link's ApplyClientNotiTime).
  std::function<void()> applyClientNotiTime;
  // Runs the automatic-send timer every `minutes` minutes; 0 stops it.
  std::function<void(int minutes)> applyAutoSendTime;
};

// What applyAutoSendTime does to the main window's automatic-send timer: every `minutes` minutes,
// off for 0 (or less). An interval past what a timer holds is cut to the longest it holds.
void ApplyAutoSendTime(QTimer& timer, int minutes);

}  // namespace kovo::admin
