/*
 * A test TCP client that connects to the server, sends a login frame, periodic pings and approver
 * calls, and records what comes back. Socket signals drive everything: readyRead feeds Read, which
 * cuts the byte stream into STX to ETX frames. Each frame is passed to Record, which also collects
 * 20-byte Q frames as notices and counts bare F frames. Bytes outside any frame are kept as stray.
 * connectionClosed fires at most once per ConnectTo, through closed_, whether the connection drops
 * or never comes up. clearReceived resets what was recorded but keeps a partial frame waiting in
 * pending_.
 */
#include "tests/peers/client_peer.h"

#include <algorithm>

namespace kovo::peers {

namespace {

constexpr char kStx = '\x02';
constexpr char kEtx = '\x03';
// The server's frames are a few bytes long; anything longer without ETX is garbage.
constexpr std::size_t kMaxPendingBytes = 4096;

// Framed("F") is STX, F, ETX: the exact frame that Record counts as an approver call.
std::string Framed(const std::string& body) { return std::string(1, kStx) + body + kEtx; }

}  // namespace

ClientPeer::ClientPeer(QObject* parent) : QObject(parent) {
  connect(&socket_, &QTcpSocket::connected, this, &ClientPeer::connectionUp);
  connect(&socket_, &QTcpSocket::readyRead, this, &ClientPeer::Read);
  connect(&socket_, &QTcpSocket::disconnected, this, [this] {
    pingTimer_.stop();
    // A drop can raise both disconnected and errorOccurred; closed_ makes only the first of them
    // emit.
    if (closed_) return;
    closed_ = true;
    emit connectionClosed();
  });
  // A connection that never came up ends here too.
  connect(&socket_, &QAbstractSocket::errorOccurred, this, [this] {
    if (socket_.state() == QAbstractSocket::UnconnectedState && !closed_) {
      closed_ = true;
      emit connectionClosed();
    }
  });
  connect(&pingTimer_, &QTimer::timeout, this, &ClientPeer::SendPing);
}

ClientPeer::~ClientPeer() {
  // The socket is detached from this object first, so signals raised by abort don't reach a peer
  // that is being destroyed.
  socket_.disconnect(this);
  socket_.abort();
}

void ClientPeer::ConnectTo(const QString& host, quint16 port, const QHostAddress& from) {
  // Cleared so that this new connection can report its own close.
  closed_ = false;
  if (!from.isNull()) socket_.bind(from);
  socket_.connectToHost(host, port);
}

void ClientPeer::Disconnect() { socket_.disconnectFromHost(); }

void ClientPeer::Login(const std::string& userId, char modeFlag) {
  userId_ = userId;
  // The id is cut or padded to exactly 10 bytes. For example "KIM" becomes "KIM" plus 7 spaces,
  // which makes a 16-byte frame.
  std::string id = userId.substr(0, 10);
  id.resize(10, ' ');
  SendRaw(Framed("C" + id + "SR" + modeFlag));
}

// Sent without STX or ETX, with the id from the last Login, or nothing before any Login.
void ClientPeer::SendPing() { SendRaw("PING" + userId_); }

void ClientPeer::StartPinging(int intervalMs) { pingTimer_.start(intervalMs); }

void ClientPeer::CallApprover(const std::string& approverId) { SendRaw(Framed("F" + approverId)); }

void ClientPeer::SendRaw(const std::string& bytes) {
  socket_.write(bytes.data(), static_cast<qint64>(bytes.size()));
  socket_.flush();
}

bool ClientPeer::hasFrame(const std::string& frame) const {
  return std::find(frames_.begin(), frames_.end(), frame) != frames_.end();
}

void ClientPeer::clearReceived() {
  frames_.clear();
  notices_.clear();
  stray_.clear();
  approverCalls_ = 0;
}

void ClientPeer::Read() {
  const QByteArray bytes = socket_.readAll();
  pending_.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  for (;;) {
    const std::size_t start = pending_.find(kStx);
    if (start == std::string::npos) {
      stray_ += pending_;
      pending_.clear();
      return;
    }
    // Bytes before the STX belong to no frame and go to stray_.
    stray_ += pending_.substr(0, start);
    const std::size_t end = pending_.find(kEtx, start + 1);
    if (end == std::string::npos) {
      // An unfinished frame is kept from its STX for the next read. If it grows past the limit, it
      // is moved to stray_ so pending_ cannot grow without bound.
      pending_.erase(0, start);
      if (pending_.size() > kMaxPendingBytes) {
        stray_ += pending_;
        pending_.clear();
      }
      return;
    }
    // The recorded frame includes both its STX and its ETX.
    Record(pending_.substr(start, end - start + 1));
    pending_.erase(0, end + 1);
  }
}

void ClientPeer::Record(const std::string& frame) {
  frames_.push_back(frame);
  // In a 20-byte Q frame, bytes 2 to 8 form the first field and bytes 9 to 18 the second. Byte 0
  // is STX, byte 1 is Q and byte 19 is ETX.
  if (frame.size() == 20 && frame[1] == 'Q') {
    notices_.push_back({frame.substr(2, 7), frame.substr(9, 10)});
  } else if (frame == Framed("F")) {
    ++approverCalls_;
  }
  emit frameReceived(QByteArray(frame.data(), static_cast<qsizetype>(frame.size())));
}

}  // namespace kovo::peers
