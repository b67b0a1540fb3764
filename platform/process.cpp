#include "platform/process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <cerrno>
#include <csignal>

extern char** environ;

namespace kovo::process {

ProcessHandle ExecProgram(const std::string& path) {
  if (path.empty()) return {};

  posix_spawnattr_t attributes;
  if (posix_spawnattr_init(&attributes) != 0) return {};
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) {
    posix_spawnattr_destroy(&attributes);
    return {};
  }

  sigset_t noSignals;
  sigemptyset(&noSignals);
  sigset_t allSignals;
  sigfillset(&allSignals);
  // Own process group (0: the child's id), so the server's terminal signals do not reach it;
  // signals the server ignores or blocks are not passed on.
  bool ready =
      posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                                POSIX_SPAWN_SETSIGDEF) == 0 &&
      posix_spawnattr_setpgroup(&attributes, 0) == 0 &&
      posix_spawnattr_setsigmask(&attributes, &noSignals) == 0 &&
      posix_spawnattr_setsigdefault(&attributes, &allSignals) == 0 &&
      posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0;

  pid_t pid = 0;
  char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
  // posix_spawn reports a failed exec (missing file, no permission) as its result.
  if (ready && posix_spawn(&pid, path.c_str(), &actions, &attributes, argv, environ) != 0) {
    pid = 0;
  }

  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return ready ? ProcessHandle(pid) : ProcessHandle();
}

bool IsRunning(ProcessHandle& handle) {
  if (handle.empty()) return false;
  pid_t result;
  do {
    result = ::waitpid(handle.pid_, nullptr, WNOHANG);
  } while (result < 0 && errno == EINTR);
  if (result == 0) return true;
  // Ended and reaped now, or reaped elsewhere (ECHILD): either way it is gone.
  handle.pid_ = 0;
  return false;
}

void ReapWhenEnded(ProcessHandle handle) {
  QCoreApplication* application = QCoreApplication::instance();
  if (application == nullptr || !IsRunning(handle)) return;
  auto* poll = new QTimer(application);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, handle]() mutable {
    if (!IsRunning(handle)) poll->deleteLater();
  });
  poll->start(200);
}

}  // namespace kovo::process
