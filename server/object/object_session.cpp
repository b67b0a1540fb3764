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
                             const LinkLimits& limits, std::string token, RefusalLog refusals,
                             std::shared_ptr<ServiceSeats> seats, QObject* parent)
    : QThread(parent),
      socketDescriptor_(socketDescriptor),
      idleSeconds_(limits.objectIdleSeconds),
      loginSeconds_(limits.loginSeconds),
      maxClients_(limits.objectMaxConnections),
      handover_(std::move(handover)),
      token_(std::move(token)),
      refusals_(std::move(refusals)),
      seats_(std::move(seats)) {}

void ObjectSession::RequestEnd() {
  endRequested_ = true;
  quit();
}

bool ObjectSession::Evict() {
  if (!Leave(Stage::kEvicted)) return false;
  quit();
  return true;
}

bool ObjectSession::Leave(Stage stage) {
  Stage waiting = Stage::kWaiting;
  return stage_.compare_exchange_strong(waiting, stage);
}

void ObjectSession::LogRefusal() { refusals_("token " + peer_, NotAuthenticatedLogLine(peer_)); }

void ObjectSession::run() {
  db::ThreadScope databaseThread;
  QTcpSocket socket;
  if (!socket.setSocketDescriptor(socketDescriptor_)) {
    ::close(static_cast<int>(socketDescriptor_));
    return;
  }
  peer_ = socket.peerAddress().toString().toStdString();
  // Until the token is given, no more is read than a first line may hold.
  socket.setReadBufferSize(kMaxFirstLineBytes + 1);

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
                      " s, closed : " + peer_);
    close();
  });
  idle.start();
  // Bytes do not restart it: a client that trickles without giving the token goes all the same.
  // A coarse timer could end it up to 5 % early, refusing a token given in time.
  QTimer login;
  login.setTimerType(Qt::PreciseTimer);
  login.setSingleShot(true);
  login.setInterval(std::chrono::seconds(loginSeconds_));
  connect(&login, &QTimer::timeout, &socket, [&] {
    if (!Leave(Stage::kRefused)) return;
    LogRefusal();
    close();
  });
  login.start();
  connect(&socket, &QTcpSocket::readyRead, &socket, [&] {
    if (closing) {
      socket.readAll();
      return;
    }
    idle.start();
    lines_.Append(socket.readAll());
    if (AnswerLines(socket, endpoint)) return;
    if (lines_.overlong() && authenticated_) {
      handover_->AddLog("Object service request line over " + std::to_string(kMaxLineBytes) +
                        " bytes, closed : " + peer_);
    } else if (lines_.overlong()) {
      Authenticate(socket, {});  // a first line that long gives no token
    }
    close();
  });
  connect(&socket, &QTcpSocket::disconnected, &socket, [this] { quit(); });
  if (!endRequested_ && stage_ != Stage::kEvicted &&
      socket.state() == QAbstractSocket::ConnectedState) {
    exec();
  }
  if (stage_ == Stage::kEvicted) LogRefusal();
  socket.abort();
  if (authenticated_) seats_->Give();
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
  const auto answer = [&](const QByteArray& text) {
    WriteAnswerPiece(socket,
                     std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
  };
  if (!authentication.accepted) {
    answer(authentication.answer);
    if (Leave(Stage::kRefused)) LogRefusal();
    return false;
  }
  if (!Leave(Stage::kAuthenticated)) return false;  // turned away meanwhile for a newer client
  if (!seats_->TryTake(maxClients_)) {
    refusals_("seats", NoSeatLogLine(maxClients_));
    answer(NoSeatAnswer(authentication.id, maxClients_));
    return false;
  }
  authenticated_ = true;
  answer(authentication.answer);
  lines_.SetMaxLineBytes(kMaxLineBytes);
  socket.setReadBufferSize(0);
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
