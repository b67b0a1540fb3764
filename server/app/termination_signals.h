#pragma once
// SIGTERM and SIGINT as a Qt signal on the main thread: the handler only writes one byte to a
// pipe (async-signal-safe), and a socket notifier on the pipe's other end emits
// closeRequested() from the event loop. One instance per process; the previous handlers come
// back when it goes.

#include <QObject>
#include <csignal>

class QSocketNotifier;

namespace kovo::app {

class TerminationSignals : public QObject {
  Q_OBJECT

 public:
  explicit TerminationSignals(QObject* parent = nullptr);
  ~TerminationSignals() override;
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

  bool installed() const { return notifier_ != nullptr; }

 signals:
  // Emitted once per signal received, carrying its number.
  void closeRequested(int signalNumber);

 private:
  void readPipe();

  QSocketNotifier* notifier_ = nullptr;
  struct sigaction previousTerm_ {};
  struct sigaction previousInt_ {};
};

}  // namespace kovo::app
