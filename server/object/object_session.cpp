#include "server/object/object_session.h"

#include <unistd.h>
#include <QTcpSocket>
#include <QTimer>
#include <chrono>
#include <optional>
#include <string>

#include "platform/db.h"
#include "server/object/json_rpc.h"
#include "server/object/kvserver.h"

namespace kovo::object {

ObjectSession::ObjectSession(qintptr socketDescriptor, std::shared_ptr<MainThreadHandover> handover,
                             int idleSeconds, std::string token,
                             std::shared_ptr<RefusedClients> refused, QObject* parent)
    : QThread(parent),
      socketDescriptor_(socketDescriptor),
      idleSeconds_(idleSeconds),
      handover_(std::move(handover)),
      token_(std::move(token)),
      refused_(std::move(refused)) {}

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
    lines_.Clear();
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
    lines_.Append(socket.readAll());
    if (AnswerLines(socket, endpoint)) return;
    if (lines_.overlong()) {
      handover_->AddLog("Object service request line over " + std::to_string(kMaxLineBytes) +
                        " bytes, closed : " + socket.peerAddress().toString().toStdString());
    }
    close();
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

bool ObjectSession::Authenticate(QTcpSocket& socket, const QByteArray& line) {
  const Authentication authentication = object::Authenticate(line, token_);
  WriteAnswerPiece(socket,
                   std::string_view(authentication.answer.constData(),
                                    static_cast<std::size_t>(authentication.answer.size())));
  if (!authentication.accepted) {
    if (const auto logLine = refused_->Refused(socket.peerAddress().toString().toStdString())) {
      handover_->AddLog(*logLine);
    }
    return false;
  }
  authenticated_ = true;
  return true;
}

bool ObjectSession::AnswerLines(QTcpSocket& socket, JsonRpcEndpoint& endpoint) {
  while (std::optional<QByteArray> line = lines_.NextLine()) {
    if (!authenticated_) {
      // Nothing after a refused first line is read, let alone run.
      if (!Authenticate(socket, *line)) {
        lines_.Compact();
        return false;
      }
      continue;
    }
    // A client that left mid-call gets no answer; the session ends on its disconnect.
    const bool answered = endpoint.Answer(*line, [&](std::string_view piece) {
      return !endRequested_ && WriteAnswerPiece(socket, piece);
    });
    if (endRequested_ || !answered) {
      lines_.Compact();
      return false;
    }
    if (socket.state() == QAbstractSocket::ConnectedState) socket.flush();
  }
  lines_.Compact();
  return !lines_.overlong();
}

}  // namespace kovo::object
