// Pavlin, the payee import tool: loads payee files into table daesang and shows the table.

#include <QApplication>
#include <cstdlib>
#include <memory>

#include "payee_import/main_window.h"
#include "payee_import/payee_database.h"
#include "payee_import/tool_log.h"
#include "platform/dialogs.h"
#include "platform/qt_texts.h"

// Without a desktop, the run is headless: the login is confirmed automatically and log lines go to
// WriteToolLog with that flag.
int main(int argc, char* argv[]) {
  kovo::chooseOffscreenWithoutDisplay();
  QApplication application(argc, argv);
  kovo::installKoreanQtTexts();
  const bool headless = !kovo::hasDesktop();
  const kovo::payee::LogFunction log = [headless](const std::string& line) {
    kovo::payee::WriteToolLog(line, headless);
  };
  const std::unique_ptr<kovo::Dialogs> dialogs = kovo::chooseDefaultDialogs(log);
  // Declared after `dialogs`, so it is destroyed first, while the Dialogs it was given still
  // exists.
  const kovo::ScopedDialogs useDialogs(*dialogs);

  kovo::payee::Tdm dm;
  kovo::payee::Tkv_Mainfrm window(dm, log);
  window.setHeadless(headless);
  window.FormCreate();
  // When 종료 was chosen or a headless login was refused during FormCreate, Terminate ran before any
  // event loop existed, so its exit code is returned here instead of starting exec.
  if (window.terminated()) return window.exitCode();
  window.show();
  return application.exec();
}
