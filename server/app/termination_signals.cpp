/*
 * Turns SIGTERM and SIGINT into closeRequested() on the event loop. The constructor makes a
 * non-blocking pipe and a notifier on its read end before it installs the handlers. The handler
 * writes the signal number as one byte, and readPipe() drains it.
 */
#include "server/app/termination_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>

namespace kovo::app {
namespace {

int pipeFds[2] = {-1, -1};

extern "C" void onTerminationSignal(int signalNumber) {
  // errno is kept because write() may change it under the code the signal interrupted.
  const int savedErrno = errno;
  const unsigned char byte = static_cast<unsigned char>(signalNumber);
  // A full pipe already holds a pending request; dropping this byte loses nothing.
  [[maybe_unused]] const ssize_t written = ::write(pipeFds[1], &byte, 1);
  errno = savedErrno;
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
  if (pipeFds[0] >= 0) return;  // another instance is installed
  // On failure neither a notifier nor a handler is set, so installed() stays false.
  if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
    pipeFds[0] = pipeFds[1] = -1;
    return;
  }
  notifier_ = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::readPipe);

  struct sigaction action {};
  action.sa_handler = onTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, &previousTerm_);
  ::sigaction(SIGINT, &action, &previousInt_);
}

TerminationSignals::~TerminationSignals() {
  // Without a notifier this instance installed nothing, so it must not restore handlers or close
  // the shared pipe.
  if (notifier_ == nullptr) return;
  ::sigaction(SIGTERM, &previousTerm_, nullptr);
  ::sigaction(SIGINT, &previousInt_, nullptr);
  delete notifier_;
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
  pipeFds[0] = pipeFds[1] = -1;
}

void TerminationSignals::readPipe() {
  // Reads until the non-blocking pipe is empty and emits once for each byte.
  unsigned char byte = 0;
  while (::read(pipeFds[0], &byte, 1) == 1) emit closeRequested(byte);
}

}  // namespace kovo::app
