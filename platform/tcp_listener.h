#pragma once
// A listening TCP port that survives running out of file descriptors. When accept() fails for
// want of a descriptor, Qt's own listener either spins on the socket, which stays readable, or
// stops accepting for good. This one logs the first failure of a burst, stops watching the
// socket and tries again after a pause (kFirstPauseMs, doubling up to kMaxPauseMs), so the
// port accepts again as soon as descriptors are free. A burst ends with the next accept that
// does not fail for want of a descriptor.
//
// Every accepted connection goes to `accepted` as a descriptor (non-blocking, close-on-exec),
// which then owns it. Lives on one thread, the one that handles the connections.

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTimer>
#include <functional>
#include <string>

class QSocketNotifier;
class QTcpSocket;

namespace kovo {

class TcpListener : public QObject {
  Q_OBJECT

 public:
  static constexpr int kFirstPauseMs = 50;
  static constexpr int kMaxPauseMs = 1000;
  // Connections taken in one go before the event loop gets its turn.
  static constexpr int kAcceptsPerTurn = 256;

  using Accepted = std::function<void(qintptr descriptor)>;
  using LogLine = std::function<void(const std::string& line)>;

  // `name` begins its log lines.
  TcpListener(std::string name, Accepted accepted, LogLine log, QObject* parent = nullptr);
  ~TcpListener() override;

  // Listens on `address` and `port` (0: a free one). False, with errorString(), when it cannot.
  bool listen(const QHostAddress& address, quint16 port, int backlog);
  // Stops listening; connections accepted before are not touched.
  void close();
  bool isListening() const { return server_.isListening(); }
  quint16 serverPort() const { return server_.serverPort(); }
  QString errorString() const { return server_.errorString(); }
  // A burst of failed accepts is on: the port waits for descriptors.
  bool waitingForDescriptors() const { return failing_; }

 private:
  void AcceptAll();
  void Pause();

  std::string name_;
  Accepted accepted_;
  LogLine log_;
  // Binds and listens; its own accepting is switched off for good.
  QTcpServer server_;
  QSocketNotifier* notifier_ = nullptr;
  QTimer pause_;
  int pauseMs_ = kFirstPauseMs;
  bool failing_ = false;
};

// A connected socket over an accepted descriptor, a child of `parent`; nullptr, with the
// descriptor closed, when it cannot be taken.
QTcpSocket* ConnectedSocket(qintptr descriptor, QObject* parent);

}  // namespace kovo
