/*
 * Serves the send port. Accept registers each new socket in sockets_ with an index into
 * connections_. Read collects bytes until 300 are in, records the message once and hands it to
 * Answer, which builds the acknowledgement, applies the behaviour's changes and passes it to
 * WritePieces, either directly or after delayMs. WritePieces writes one piece per timer tick, then
 * closes or flushes and emits acknowledged. Close only asks the socket to close; Closed removes it
 * from sockets_, which is why every callback first looks its socket up there.
 */
#include "tests/peers/upstream_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QTcpSocket>
#include <QTimer>
#include <algorithm>

#include "server/links/acknowledgement.h"
#include "server/protocol/message.h"

namespace kovo::peers {
namespace {

constexpr std::size_t kMessageSize = protocol::Message::kSize;

}  // namespace

std::string BuildAcknowledgement(std::string_view message) {
  namespace header = protocol::header;
  // The acknowledgement starts as blanks, so any byte no field is copied to, such as the spare
  // one, stays a blank.
  std::string ack(links::ack::kSize, ' ');
  auto place = [&](int to, const protocol::MessageField& field) {
    // Copies each field from its place in the message to its place in the acknowledgement; the
    // message must be long enough to hold every field.
    const std::string_view value = message.substr(field.offset, field.width);
    std::copy(value.begin(), value.end(), ack.begin() + to);
  };
  place(links::ack::kCodeOffset, header::kMessageCode);
  place(links::ack::kDateOffset, header::kSendDate);
  place(links::ack::kSeqNoOffset, header::kSeqNo);
  return ack;
}

UpstreamPeer::UpstreamPeer(QObject* parent) : QObject(parent), server_(this) {
  clock_.start();
  connect(&server_, &QTcpServer::newConnection, this, &UpstreamPeer::Accept);
}

UpstreamPeer::~UpstreamPeer() {
  if (reserved_ >= 0) ::close(reserved_);
  // Sockets report their end while they go; this object must not hear it half destroyed.
  for (auto& [socket, connection] : sockets_) {
    socket->disconnect(this);
    socket->abort();
    delete socket;
  }
  sockets_.clear();
  server_.close();
}

bool UpstreamPeer::Listen(quint16 port, const QHostAddress& address) {
  // A second Listen while already listening keeps the current port, whatever port is asked for.
  if (server_.isListening()) return true;
  // The reserved socket holds the port bound, so it has to be closed before listening on that port
  // again.
  if (reserved_ >= 0) {
    ::close(reserved_);
    reserved_ = -1;
  }
  if (!server_.listen(address, port)) return false;
  // With port 0 the system picks the port; it is kept for port() and for StopListening.
  port_ = server_.serverPort();
  return true;
}

void UpstreamPeer::StopListening() {
  server_.close();
  // There is nothing to reserve before any successful Listen, and a second StopListening keeps the
  // socket it already holds.
  if (port_ == 0 || reserved_ >= 0) return;
  // A bound socket that does not listen answers connections with a refusal.
  reserved_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port_);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const int reuse = 1;
  ::setsockopt(reserved_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  // If the bind fails, reserved_ goes back to -1 and the port is left unheld.
  if (::bind(reserved_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(reserved_);
    reserved_ = -1;
  }
}

std::vector<std::string> UpstreamPeer::receivedBytes() const {
  std::vector<std::string> messages;
  for (const ReceivedMessage& message : received_) messages.push_back(message.bytes);
  return messages;
}

void UpstreamPeer::Accept() {
  while (QTcpSocket* socket = server_.nextPendingConnection()) {
    // The index is the new record's position, and records are never removed, so indexes stay
    // valid.
    const int index = static_cast<int>(connections_.size());
    connections_.push_back(ConnectionRecord{elapsedNs()});
    sockets_.emplace(socket, Connection{index, {}, false});
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] { Closed(socket); });
    if (behaviour_.idleTimeoutMs > 0) {
      // With the socket as the timer's context, the callback is cancelled once the socket is
      // deleted; the lookup also skips a socket that Closed has already dropped.
      QTimer::singleShot(behaviour_.idleTimeoutMs, socket, [this, socket] {
        const auto found = sockets_.find(socket);
        if (found != sockets_.end() && !found->second.messageIn) Close(socket);
      });
    }
    // Bytes may have arrived before the connection was taken.
    if (socket->bytesAvailable() > 0) Read(socket);
  }
}

void UpstreamPeer::Read(QTcpSocket* socket) {
  const auto found = sockets_.find(socket);
  if (found == sockets_.end()) return;
  Connection& connection = found->second;
  const QByteArray data = socket->readAll();
  connections_[connection.index].bytesReceived += data.size();
  // Only the first 300 bytes form the message; later bytes are counted but otherwise ignored.
  if (connection.messageIn) return;
  connection.pending.append(data.constData(), static_cast<std::size_t>(data.size()));
  // A message arriving as 100 bytes and then 200 is recorded on the second read.
  if (connection.pending.size() < kMessageSize) return;
  connection.messageIn = true;
  const std::string message = connection.pending.substr(0, kMessageSize);
  received_.push_back(ReceivedMessage{message, connection.index, elapsedNs()});
  emit messageReceived(QByteArray(message.data(), static_cast<qsizetype>(message.size())));
  Answer(socket, message);
}

void UpstreamPeer::Answer(QTcpSocket* socket, const std::string& message) {
  if (!behaviour_.acknowledge) {
    Close(socket);
    return;
  }
  std::string ack = BuildAcknowledgement(message);
  // This runs before rewrite, so a rewrite sees the NULs.
  if (behaviour_.blanksAsNuls) std::replace(ack.begin(), ack.end(), ' ', '\0');
  if (behaviour_.rewrite) ack = behaviour_.rewrite(std::move(ack));
  // The pieces are copied, so a behaviour changed during a delay does not affect an answer already
  // under way.
  std::vector<int> pieces = behaviour_.pieces;
  if (behaviour_.delayMs > 0) {
    // The lambda holds its own copies of the message, acknowledgement and pieces.
    QTimer::singleShot(behaviour_.delayMs, socket, [this, socket, message, ack, pieces] {
      WritePieces(socket, message, ack, pieces);
    });
  } else {
    WritePieces(socket, message, std::move(ack), std::move(pieces));
  }
}

void UpstreamPeer::WritePieces(QTcpSocket* socket, const std::string& message, std::string ack,
                               std::vector<int> pieces) {
  if (sockets_.find(socket) == sockets_.end()) return;
  // Example: with pieces {5, 30} on 22 bytes, 5 go out first, and the next call caps 30 at the 17
  // left. A negative count writes nothing for that piece.
  const std::size_t size =
      pieces.empty() ? ack.size() : std::min<std::size_t>(std::max(pieces.front(), 0), ack.size());
  socket->write(ack.data(), static_cast<qint64>(size));
  socket->flush();
  ack.erase(0, size);
  if (!pieces.empty()) pieces.erase(pieces.begin());
  // When the pieces run out, whatever is left goes in one last write; for example, pieces {10}
  // writes 10 bytes and then the other 12 at once.
  if (ack.empty() || pieces.empty()) {
    if (!ack.empty()) socket->write(ack.data(), static_cast<qint64>(ack.size()));
    // acknowledged is emitted in both cases, including when the connection stays open.
    if (behaviour_.closeAfterAck) {
      Close(socket);
    } else {
      socket->flush();
    }
    emit acknowledged(QByteArray(message.data(), static_cast<qsizetype>(message.size())));
    return;
  }
  QTimer::singleShot(behaviour_.pieceGapMs, socket, [this, socket, message, ack, pieces] {
    WritePieces(socket, message, ack, pieces);
  });
}

void UpstreamPeer::Close(QTcpSocket* socket) {
  const auto found = sockets_.find(socket);
  if (found == sockets_.end()) return;
  ConnectionRecord& record = connections_[found->second.index];
  // closedNs keeps the first time seen, whether it comes from Close or from Closed.
  if (record.closedNs < 0) record.closedNs = elapsedNs();
  // Sends what is still buffered, then closes; may report the end at once.
  socket->disconnectFromHost();
}

void UpstreamPeer::Closed(QTcpSocket* socket) {
  const auto found = sockets_.find(socket);
  if (found == sockets_.end()) return;
  ConnectionRecord& record = connections_[found->second.index];
  if (record.closedNs < 0) record.closedNs = elapsedNs();
  // After the erase, later lookups miss, so pending callbacks for this socket do nothing;
  // deleteLater avoids deleting the socket inside its own signal.
  sockets_.erase(found);
  socket->disconnect(this);
  socket->deleteLater();
}

}  // namespace kovo::peers
