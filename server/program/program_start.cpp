#include "server/program/program_start.h"

#include <malloc.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "platform/dialogs.h"
#include "platform/ini.h"
#include "platform/process_limits.h"
#include "platform/program_folder.h"
#include "platform/qt_texts.h"
#include "platform/single_instance.h"
#include "platform/text.h"
#include "server/app/automation_lifetime.h"
#include "server/app/command_line.h"
#include "server/app/registration.h"
#include "server/app/server_core.h"
#include "server/app/server_object_work.h"
#include "server/app/termination_signals.h"
#include "server/core/link_limits.h"
#include "server/logging/daily_log_file.h"
#include "server/object/authentication.h"
#include "server/object/object_service.h"
#include "server/program/server_front.h"

namespace kovo::program {
namespace {

void writeToStandardError(const std::string& line) {
  std::fprintf(stderr, "%s\n", text::toUtf8(line).c_str());
}

// -REGSERVER and -UNREGSERVER end here; only a failed -REGSERVER is reported.
int runRegistrationSwitch(app::StartMode mode, const std::string& programPath) {
  try {
    if (mode == app::StartMode::kRegister) {
      app::RegisterServer(programPath);
    } else {
      app::UnregisterServer();
    }
  } catch (const std::exception& error) {
    if (mode == app::StartMode::kRegister) {
      dialogs().message(error.what());
      return 1;
    }
  }
  return 0;
}

}  // namespace

const char* AlreadyRunningText() {
  static const std::string text =
      "현재 KOVOSERVER 가 구동 중입니다.\r\n작업관리자에서 KovoServer를 작업종료 시킨후 다시 "
      "실행 하세요."_cp949;
  return text.c_str();
}

int RunProgram(int argc, char* argv[]) {
  // Large buffers (a client's long line, a big result) live in their own mappings and go back
  // to the system when freed, instead of staying in the heap at the size of the largest.
  mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
  process::IgnoreFileSizeSignal();
  process::RaiseDescriptorLimit();
  chooseOffscreenWithoutDisplay();
  QApplication application(argc, argv);
  installKoreanQtTexts();
  // The window closes in order and then ends the loop itself; a headless window is never
  // shown, and a settings window closing during start-up must not end the program.
  QApplication::setQuitOnLastWindowClosed(false);

  const std::unique_ptr<Dialogs> earlyDialogs = chooseDefaultDialogs(writeToStandardError);
  const ScopedDialogs useEarlyDialogs(*earlyDialogs);

  const app::StartMode mode = app::ParseCommandLine(QApplication::arguments().mid(1));
  const std::string programPath = QApplication::applicationFilePath().toStdString();
  if (mode == app::StartMode::kRegister || mode == app::StartMode::kUnregister) {
    return runRegistrationSwitch(mode, programPath);
  }
  SingleInstance instance;
  if (instance.AlreadyRunning()) {
    dialogs().message(AlreadyRunningText());
    return 1;
  }
  // Every start that goes on re-registers (a refused copy must not point clients at its own
  // folder's address) with the token of this start; a store that cannot be written leaves the
  // old entry.
  const std::string serviceToken = object::ServiceToken(IniFile(configIniPath()));
  try {
    app::RegisterServer(programPath, serviceToken);
  } catch (const std::exception&) {
  }

  logging::InstallMsgKindNameLogWriter();
  app::ServerCore core;
  const bool desktop = hasDesktop();
  // Without a desktop, boxes go to the running log (and to stderr, for lines logged before
  // the log knows its folder) and are answered as a confirming operator would.
  std::unique_ptr<Dialogs> serverDialogs;
  if (desktop) {
    serverDialogs = std::make_unique<DesktopDialogs>();
  } else {
    serverDialogs = std::make_unique<HeadlessDialogs>([&core](const std::string& line) {
      core.log().AddLog(line);
      writeToStandardError(line);
    });
  }
  const ScopedDialogs useServerDialogs(*serverDialogs);

  ServerFront front(core, desktop);
  QObject::connect(&instance, &SingleInstance::raiseRequested, &front, &ServerFront::BringToFront);
  QObject::connect(&front, &ServerFront::closed, &application, &QApplication::quit,
                   Qt::QueuedConnection);
  app::TerminationSignals terminationSignals;
  QObject::connect(&terminationSignals, &app::TerminationSignals::closeRequested, &front,
                   &ServerFront::CloseConfirmed);

  // The object service reports its client objects here; a copy it started ends, in order,
  // with the last one.
  app::AutomationLifetime automation(mode == app::StartMode::kAutomation,
                                     [&front] { front.CloseConfirmed(); });

  // The object service is there before the server starts, as its clients may be: until the
  // server runs, what they ask of its state is refused (numbering answers busy meanwhile).
  app::ServerObjectWork objectWork(core);
  object::ObjectService objectService(objectWork, core.log());
  objectService.SetToken(serviceToken);
  objectService.SetLimits(ReadLinkLimits(IniFile(configIniPath()), core.settingsLog()));
  QObject::connect(&objectService, &object::ObjectService::objectCreated,
                   [&automation] { automation.ObjectCreated(); });
  QObject::connect(&objectService, &object::ObjectService::objectReleased,
                   [&automation] { automation.ObjectReleased(); });
  if (!objectService.Start()) {
    const std::string line =
        "Object service not started : " + text::fromQString(objectService.errorString());
    core.log().AddLog(line);
    writeToStandardError(line);
  }

  // A start-up that waited for the database ends the program from inside the event loop.
  QObject::connect(
      &core, &app::ServerCore::programEndRequested, &application,
      [&core] {
        writeToStandardError(core.programEndReason());
        QApplication::exit(1);
      },
      Qt::QueuedConnection);
  front.Start();
  if (!core.programEndReason().empty()) {
    writeToStandardError(core.programEndReason());
    return 1;
  }
  return QApplication::exec();
}

}  // namespace kovo::program
