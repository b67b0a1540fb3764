#include "server/object/object_session.h"

#include <unistd.h>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <string>

#include "platform/db.h"
#include "server/object/json_rpc.h"
#include "server/object/kvserver.h"

namespace kovo::object {

ObjectSession::ObjectSession(qintptr socketDescriptor, std::shared_ptr<MainThreadHandover> handover,
                             int idleSeconds, QObject* parent)
    : QThread(parent),
      socketDescriptor_(socketDescriptor),
      idleSeconds_(idleSeconds),
      handover_(std::move(handover)) {}

void ObjectSession::RequestEnd() {
  endRequested_ = true;
  quit();
}

void ObjectSession::run() {
  db::ThreadScope databaseThread;
  QTcpSocket socket;
  if (!socket.setSocketDescriptor(socketDescriptor_)) {
    ::close(static_cast<int>(socketDescriptor_));
    return;
  }

  // The database connection waits for the first call that needs one: a client that only holds
  // its connection open costs the database nothing.
  TKVSERVER object(handover_);
  JsonRpcEndpoint endpoint(object);

  bool closing = false;
  const auto close = [&] {
    closing = true;
    buffer_.clear();
    socket.disconnectFromHost();  // answers already written still go out
    if (socket.state() == QAbstractSocket::UnconnectedState) quit();
  };
  QTimer idle;
  idle.setSingleShot(true);
  idle.setInterval(std::chrono::seconds(idleSeconds_));
  connect(&idle, &QTimer::timeout, &socket, [&] {
    handover_->AddLog("Object service client silent for " + std::to_string(idleSeconds_) +
                      " s, closed : " + socket.peerAddress().toString().toStdString());
    close();
  });
  idle.start();
  connect(&socket, &QTcpSocket::readyRead, &socket, [&] {
    if (closing) {
      socket.readAll();
      return;
    }
    idle.start();
    buffer_.append(socket.readAll());
    if (!AnswerLines(socket, endpoint)) close();
  });
  connect(&socket, &QTcpSocket::disconnected, &socket, [this] { quit(); });
  if (!endRequested_ && socket.state() == QAbstractSocket::ConnectedState) exec();
  socket.abort();
}

bool ObjectSession::WriteAnswerPiece(QTcpSocket& socket, std::string_view piece) {
  if (socket.state() != QAbstractSocket::ConnectedState) return false;
  socket.write(piece.data(), static_cast<qint64>(piece.size()));
  // A large answer goes out as it is made: the socket holds at most about kWriteBacklogBytes,
  // and a client that reads nothing for its idle time is given up.
  while (socket.bytesToWrite() > kWriteBacklogBytes) {
    if (!socket.waitForBytesWritten(idleSeconds_ * 1000)) return false;
  }
  return true;
}

bool ObjectSession::AnswerLines(QTcpSocket& socket, JsonRpcEndpoint& endpoint) {
  qsizetype start = 0;
  bool keep = true;
  while (keep) {
    const qsizetype end = buffer_.indexOf('\n', std::max(start, scanned_));
    if (end < 0) {
      scanned_ = buffer_.size();
      keep = buffer_.size() - start <= kMaxLineBytes;
      break;
    }
    if (end - start > kMaxLineBytes) {
      keep = false;
      break;
    }
    qsizetype length = end - start;
    if (length > 0 && buffer_.at(end - 1) == '\r') --length;
    // A client that left mid-call gets no answer; the session ends on its disconnect.
    const bool answered = endpoint.Answer(
        buffer_.sliced(start, length),
        [&](std::string_view piece) { return !endRequested_ && WriteAnswerPiece(socket, piece); });
    start = end + 1;
    if (endRequested_ || !answered) {
      keep = false;
      break;
    }
    if (socket.state() == QAbstractSocket::ConnectedState) socket.flush();
  }
  buffer_.remove(0, start);
  scanned_ = std::max<qsizetype>(0, scanned_ - start);
  // A large line is answered: give its room back rather than keep it for the session's life.
  if (buffer_.capacity() > kKeptBufferBytes && buffer_.size() < kKeptBufferBytes / 4) {
    buffer_.squeeze();
  }
  return keep;
}

}  // namespace kovo::object
