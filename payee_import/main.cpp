// Pavlin, the payee import tool: loads payee files into table daesang and shows the table.

#include <QApplication>
#include <cstdlib>
#include <memory>

#include "payee_import/main_window.h"
#include "payee_import/payee_database.h"
#include "payee_import/tool_log.h"
#include "platform/dialogs.h"

namespace {

// Without a display Qt would refuse to start; the tool then runs offscreen.
void chooseOffscreenWithoutDisplay() {
  const auto isSet = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
  };
  if (!isSet("QT_QPA_PLATFORM") && !isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY")) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  chooseOffscreenWithoutDisplay();
  QApplication application(argc, argv);
  const bool headless = !kovo::hasDesktop();
  const kovo::payee::LogFunction log = [headless](const std::string& line) {
    kovo::payee::WriteToolLog(line, headless);
  };
  const std::unique_ptr<kovo::Dialogs> dialogs = kovo::chooseDefaultDialogs(log);
  const kovo::ScopedDialogs useDialogs(*dialogs);

  kovo::payee::Tdm dm;
  kovo::payee::Tkv_Mainfrm window(dm, log);
  window.setHeadless(headless);
  window.FormCreate();
  if (window.terminated()) return window.exitCode();
  window.show();
  return application.exec();
}
