#pragma once
// One client of the object service: a thread of its own that owns the client's socket, its
// TKVSERVER object and that object's database connection (opened by the first call that needs
// one). Its first line must be rpc.auth with the service's token (authentication.h), or the
// client is told so and closed without anything run. It then reads one request per line,
// answers each in order and ends when the client goes, when
// the service asks it to, when the client stays silent for its idle time, or when a line passes
// kMaxLineBytes (that connection is closed; others are not touched). The memory a large line
// took is given back once it is answered.

#include <QThread>
#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include "server/object/authentication.h"
#include "server/object/main_thread_handover.h"
#include "server/object/request_lines.h"

class QTcpSocket;

namespace kovo::object {

class JsonRpcEndpoint;

class ObjectSession final : public QThread {
  Q_OBJECT

 public:
  static constexpr qsizetype kMaxLineBytes = 16 * 1024 * 1024;
  // Room for lines a session keeps between calls.
  static constexpr qsizetype kKeptBufferBytes = 1024 * 1024;
  // Answer bytes a session lets wait in its socket before it waits for the client to read.
  static constexpr qint64 kWriteBacklogBytes = 1024 * 1024;

  // A client that calls nothing for `idleSeconds` is closed. A client without `token` is closed
  // and noted in `refused`.
  ObjectSession(qintptr socketDescriptor, std::shared_ptr<MainThreadHandover> handover,
                int idleSeconds, std::string token, std::shared_ptr<RefusedClients> refused,
                QObject* parent = nullptr);

  // Any thread: ends the session at its next event.
  void RequestEnd();

 protected:
  void run() override;

 private:
  // Answers the complete lines held in lines_. False when the connection is to be closed.
  bool AnswerLines(QTcpSocket& socket, JsonRpcEndpoint& endpoint);
  // Checks the first line; false when the client is to be closed.
  bool Authenticate(QTcpSocket& socket, const QByteArray& line);
  // Writes a piece of an answer; false when the client is gone or stopped reading.
  bool WriteAnswerPiece(QTcpSocket& socket, std::string_view piece);

  qintptr socketDescriptor_;
  int idleSeconds_;
  std::shared_ptr<MainThreadHandover> handover_;
  std::string token_;
  std::shared_ptr<RefusedClients> refused_;
  bool authenticated_ = false;
  RequestLines lines_{kMaxLineBytes, kKeptBufferBytes};
  std::atomic<bool> endRequested_{false};
};

}  // namespace kovo::object
