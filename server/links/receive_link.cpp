#include "server/links/receive_link.h"

#include <QDateTime>
#include <algorithm>
#include <exception>

#include "platform/clock.h"
#include "platform/text.h"
#include "server/core/log.h"
#include "server/core/server_config.h"
#include "server/protocol/message.h"
#include "server/protocol/msg_kind_names.h"
#include "server/protocol/whole_number.h"

namespace kovo::links {
namespace {

QByteArray bytes(const std::string& text) {
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

ReceiveLink::ReceiveLink(Log& log, const ServerConfig& config, BatchProcessor& processor,
                         QObject* parent)
    : QObject(parent), log_(log), config_(config), processor_(processor), ServerSocket_(this) {
  connect(&ServerSocket_, &QTcpServer::newConnection, this, &ReceiveLink::ServerSocketAccept);
}

ReceiveLink::~ReceiveLink() { Close(); }

bool ReceiveLink::Open() {
  return ServerSocket_.listen(QHostAddress::Any, static_cast<quint16>(config_.RecvPort));
}

void ReceiveLink::Close() {
  ServerSocket_.close();
  // No close event may process a batch while the server shuts down.
  for (QTcpSocket* socket : ServerSocket_.findChildren<QTcpSocket*>()) {
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
  }
}

void ReceiveLink::ServerSocketAccept() {
  while (QTcpSocket* socket = ServerSocket_.nextPendingConnection()) {
    connect(socket, &QTcpSocket::readyRead, this,
            [this, socket] { ServerSocketClientRead(socket); });
    connect(socket, &QTcpSocket::disconnected, this,
            [this, socket] { ServerSocketClientDisconnect(socket); });
    connect(socket, &QAbstractSocket::errorOccurred, this,
            [this, socket](QAbstractSocket::SocketError error) {
              ServerSocketClientError(socket, error);
            });
    // Bytes may have arrived before the connection was taken.
    if (socket->bytesAvailable() > 0) ServerSocketClientRead(socket);
  }
}

void ReceiveLink::ServerSocketClientRead(QTcpSocket* socket) {
  // readyRead comes once for whatever has arrived, so everything waiting is taken here, one
  // message at a time.
  while (socket->bytesAvailable() > 0) {
    qint64 received;
    try {
      received = socket->read(RecvBuf_.data() + (RecvPos_ - 1), RecvRemain_);
    } catch (const std::exception&) {
      emit socketEvent(SocketEvent::kServerReadError, 0);
      return;
    }
    if (received <= 0) return;
    emit socketEvent(SocketEvent::kMessageBytesReceived, 0);

    if (RecvPos_ == 1) partialFrom_ = socket;
    RecvPos_ += static_cast<int>(received);
    if (RecvPos_ <= kMessageSize) {
      RecvRemain_ -= static_cast<int>(received);
      continue;
    }
    MessageComplete(socket);
  }
}

void ReceiveLink::MessageComplete(QTcpSocket* socket) {
  ++RecvCount_;
  emit receivedCountChanged(RecvCount_);
  const protocol::Message message =
      *protocol::Message::fromReceived(std::string_view(RecvBuf_.data(), RecvBuf_.size()));
  RecvList_.push_back(message);

  if (protocol::IsOurService(message.service())) {
    const std::string code = message.messageCode();
    const std::string kindName = protocol::MsgKindName(message.messageCodeNumber(), code);
    emit messageAccepted(clock().now(), bytes(kindName), bytes(message.responseCode()));
    EmitWaitCount();
    socket->write("1111", 4);
    socket->flush();
    emit socketEvent(SocketEvent::kAckSent, 0);
  } else {
    // Kept in the list all the same; the batch drops it with its own log lines.
    EmitWaitCount();
    socket->write("2222", 4);
    socket->flush();
    emit socketEvent(SocketEvent::kAckSent, 0);
    log_.AddLog("Client Read Error Packet : " + message.bytes());
  }
  ResetRecvBuf();
}

void ReceiveLink::ResetRecvBuf() {
  RecvBuf_.fill(' ');
  RecvPos_ = 1;
  RecvRemain_ = kMessageSize;
  partialFrom_.clear();
}

void ReceiveLink::EmitWaitCount() { emit waitingCountChanged(static_cast<int>(RecvList_.size())); }

void ReceiveLink::ServerSocketClientDisconnect(QTcpSocket* socket) {
  emit socketEvent(SocketEvent::kConnectionClosed, static_cast<int>(RecvList_.size()));

  // The rest of this message will not come on this connection; the next connection begins a
  // message of its own. A whole message (the close came from inside its reply's write) is
  // already in RecvList and is not a partial one.
  if (RecvPos_ > 1 && RecvPos_ <= kMessageSize &&
      (partialFrom_ == socket || partialFrom_.isNull())) {
    std::string partial(RecvBuf_.data(), static_cast<std::size_t>(RecvPos_ - 1));
    std::replace(partial.begin(), partial.end(), '\0', ' ');
    log_.AddLog("Incomplete message discarded at close : " + std::to_string(partial.size()) +
                " bytes : " + partial);
    ResetRecvBuf();
  }

  processor_.ProcessRecvList(RecvList_, [this] { EmitWaitCount(); });

  socket->disconnect(this);
  socket->deleteLater();
}

void ReceiveLink::ServerSocketClientError(QTcpSocket* socket, QAbstractSocket::SocketError error) {
  if (error == QAbstractSocket::RemoteHostClosedError) return;
  log_.AddLog("Server Socket Error : " + std::to_string(static_cast<int>(error)));
  switch (error) {
    case QAbstractSocket::NetworkError:
    case QAbstractSocket::SocketResourceError:
      socket->abort();
      return;
    case QAbstractSocket::SocketTimeoutError:
      if (sendTimerStarter_) sendTimerStarter_();
      return;
    default:
      log_.AddLog("Server Socket Error not cleared : " + socket->errorString().toStdString());
      return;
  }
}

}  // namespace kovo::links
