#pragma once
// One client of the object service: a thread of its own that owns the client's socket, its
// TKVSERVER object and that object's database connection. It reads one request per line,
// answers each in order and ends when the client goes, when the service asks it to, or when a
// line passes kMaxLineBytes (that connection is closed; others are not touched).

#include <QByteArray>
#include <QThread>
#include <atomic>
#include <memory>

#include "server/object/main_thread_handover.h"

class QTcpSocket;

namespace kovo::object {

class JsonRpcEndpoint;

class ObjectSession final : public QThread {
  Q_OBJECT

 public:
  static constexpr qsizetype kMaxLineBytes = 16 * 1024 * 1024;

  ObjectSession(qintptr socketDescriptor, std::shared_ptr<MainThreadHandover> handover,
                QObject* parent = nullptr);

  // Any thread: ends the session at its next event.
  void RequestEnd();

 protected:
  void run() override;

 private:
  // Answers the complete lines in buffer_. False when the connection is to be closed.
  bool AnswerLines(QTcpSocket& socket, JsonRpcEndpoint& endpoint);

  qintptr socketDescriptor_;
  std::shared_ptr<MainThreadHandover> handover_;
  QByteArray buffer_;
  qsizetype scanned_ = 0;  // bytes of buffer_ known to hold no line feed
  std::atomic<bool> endRequested_{false};
};

}  // namespace kovo::object
