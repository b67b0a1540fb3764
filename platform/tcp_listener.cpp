/*
 * Runs a TCP port whose accepts are made by hand with accept4, so that running out of descriptors
 * pauses the port instead of spinning. listen binds through QTcpServer, switches Qt's accepting
 * off, and watches the descriptor with a QSocketNotifier that calls AcceptAll. AcceptAll hands
 * each new descriptor to the accepted callback; on failure it calls Pause, which disables the
 * notifier and starts the single-shot timer. The timer's timeout enables the notifier again and
 * accepts at once. pauseMs_ and failing_ carry a burst's state between these calls.
 */
#include "platform/tcp_listener.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTcpSocket>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kovo {

TcpListener::TcpListener(std::string name, Accepted accepted, LogLine log, QObject* parent)
    : QObject(parent),
      name_(std::move(name)),
      accepted_(std::move(accepted)),
      log_(std::move(log)),
      server_(this) {
  pause_.setSingleShot(true);
  connect(&pause_, &QTimer::timeout, this, [this] {
    // After close() there is no notifier, so a late timeout resumes nothing.
    if (notifier_ == nullptr) return;
    notifier_->setEnabled(true);
    AcceptAll();
  });
}

TcpListener::~TcpListener() { close(); }

bool TcpListener::listen(const QHostAddress& address, quint16 port, int backlog) {
  // Closing first lets listen be called again on a port already listening, dropping its old
  // notifier and timer.
  close();
  server_.setListenBacklogSize(backlog);
  if (!server_.listen(address, port)) return false;
  // Qt's own accepting would compete with the notifier for the same connections, so it is paused
  // for the life of the port.
  server_.pauseAccepting();
  notifier_ = new QSocketNotifier(server_.socketDescriptor(), QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &TcpListener::AcceptAll);
  pauseMs_ = kFirstPauseMs;
  failing_ = false;
  return true;
}

void TcpListener::close() {
  pause_.stop();
  delete notifier_;
  notifier_ = nullptr;
  server_.close();
}

void TcpListener::AcceptAll() {
  // The cap hands control back to the event loop while the notifier stays enabled, so connections
  // still waiting fire it again; the null check ends the loop if accepted_ closed the listener.
  for (int taken = 0; taken < kAcceptsPerTurn && notifier_ != nullptr; ++taken) {
    const int descriptor = ::accept4(static_cast<int>(server_.socketDescriptor()), nullptr, nullptr,
                                     SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (descriptor >= 0) {
      failing_ = false;
      pauseMs_ = kFirstPauseMs;
      accepted_(descriptor);
      continue;
    }
    const int error = errno;
    switch (error) {
      case EINTR:
      case ECONNABORTED:  // the peer left before it was taken
        continue;
      // The queue is empty: the turn ends and a burst of failures is over.
      case EAGAIN:
        failing_ = false;
        return;
      default: {
        const bool outOfDescriptors =
            error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
        // Only the first failure of a burst is logged, for example "name : no descriptor for a new
        // connection (24 Too many open files), accepting again once one is free" for EMFILE.
        if (!failing_) {
          log_(name_ +
               (outOfDescriptors ? " : no descriptor for a new connection ("
                                 : " : accept failed (") +
               std::to_string(error) + " " + std::strerror(error) + ")" +
               (outOfDescriptors ? ", accepting again once one is free" : ""));
        }
        failing_ = true;
        Pause();
        return;
      }
    }
  }
}

void TcpListener::Pause() {
  // The socket stays readable while connections wait: watching it now would only spin.
  notifier_->setEnabled(false);
  pause_.start(pauseMs_);
  // Successive pauses run 50, 100, 200, 400, 800, then 1000 ms each; one successful accept sets
  // the next pause back to 50.
  pauseMs_ = std::min(pauseMs_ * 2, kMaxPauseMs);
}

QTcpSocket* ConnectedSocket(qintptr descriptor, QObject* parent) {
  auto* socket = new QTcpSocket(parent);
  // The caller handed over the descriptor and gets nothing back, so it is closed here.
  if (socket->setSocketDescriptor(descriptor)) return socket;
  ::close(static_cast<int>(descriptor));
  delete socket;
  return nullptr;
}

}  // namespace kovo
