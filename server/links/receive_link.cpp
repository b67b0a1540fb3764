#include "server/links/receive_link.h"

#include <QDateTime>
#include <algorithm>
#include <exception>
#include <optional>
#include <stdexcept>

#include "platform/clock.h"
#include "platform/socket_error.h"
#include "platform/text.h"
#include "server/core/log.h"
#include "server/core/server_config.h"
#include "server/protocol/message.h"
#include "server/protocol/msg_kind_names.h"

namespace kovo::links {
namespace {

QByteArray bytes(const std::string& text) {
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

ReceiveLink::ReceiveLink(Log& log, const ServerConfig& config, BatchProcessor& processor,
                         QObject* parent)
    : QObject(parent),
      log_(log),
      config_(config),
      processor_(processor),
      ServerSocket_(
          "ServerSocket", [this](qintptr descriptor) { ServerSocketAccept(descriptor); },
          [this](const std::string& line) { log_.AddLog(line); }, this),
      refusals_(log),
      peerLog_(log, refusals_, "Receive link", kPeerLog) {
  retryTimer_.setSingleShot(true);
  connect(&retryTimer_, &QTimer::timeout, this, [this] { ProcessPending(); });
  resumeReads_.setSingleShot(true);
  connect(&resumeReads_, &QTimer::timeout, this, [this] { ResumeReads(); });
}

ReceiveLink::~ReceiveLink() { Close(); }

bool ReceiveLink::Open() {
  return ServerSocket_.listen(QHostAddress::Any, static_cast<quint16>(config_.RecvPort),
                              kListenBacklog);
}

void ReceiveLink::Close() {
  ServerSocket_.close();
  retryTimer_.stop();
  resumeReads_.stop();
  // No close event may process a batch while the server shuts down.
  for (QTcpSocket* socket : ServerSocket_.findChildren<QTcpSocket*>()) {
    socket->disconnect(this);
    DiscardPartial(socket);
    ForgetPeer(socket);
    socket->abort();
    socket->deleteLater();
  }
}

void ReceiveLink::ClearRecvList() {
  retryTimer_.stop();
  RecvList_.clear();
  sequences_.clear();
}

void ReceiveLink::RecoverJournal() {
  if (journal_ == nullptr) return;
  const std::vector<ReceiveJournal::Entry> pending = journal_->Open();
  if (pending.empty()) return;
  log_.AddLog("Receive journal : " + std::to_string(pending.size()) +
              " message(s) received and not processed before, processing now");
  // When they were answered is not known: they count as received when they are processed.
  for (const ReceiveJournal::Entry& entry : pending) Append(entry.sequence, entry.message);
  recoveredThrough_ = pending.back().sequence;
}

bool ReceiveLink::ProcessPending() {
  if (RecvList_.empty()) return true;
  return ProcessBatch();
}

bool ReceiveLink::ProcessAllPending() {
  while (!ProcessPending()) {
    if (!processor_.Yielded()) return false;
    retryTimer_.stop();
  }
  return true;
}

bool ReceiveLink::ProcessBatch() {
  if (retryTimer_.isActive()) return false;
  const std::size_t waiting = RecvList_.size();
  const RetryPause::Clock::time_point start = RetryPause::Clock::now();
  AnswerFirst();
  processor_.ProcessRecvList(RecvList_, [this] {
    const std::uint64_t sequence = sequences_.front();
    sequences_.pop_front();
    // Done once what it owes the network is kept: the send journal marks it then.
    if (sendJournal_ != nullptr) {
      sendJournal_->Processed(sequence);
    } else if (journal_ != nullptr && sequence != 0) {
      journal_->MarkDone(sequence);
    }
    AnswerFirst();
    EmitWaitCount();
  });
  if (sendJournal_ != nullptr) {
    // What a message left waiting queued before it stopped.
    sendJournal_->Keep();
    sendJournal_->Answering(0, false);
  }
  ResumeReadsWhenRoom();
  if (RecvList_.empty()) {
    fullLogged_ = false;
    retryPause_.Reset();
    return true;
  }
  if (processor_.Yielded()) {
    retryPause_.Reset();
    retryTimer_.start(0);
    return false;
  }
  const RetryPause::Clock::time_point end = RetryPause::Clock::now();
  retryTimer_.start(retryPause_.AfterStop(end, end - start, RecvList_.size() < waiting));
  return false;
}

bool ReceiveLink::Full() const {
  return static_cast<int>(RecvList_.size()) >= limits_.batchMaxMessages;
}

void ReceiveLink::HoldReads(Connection& connection) {
  // Not silent: the link does not read it. Its idle time starts again once it is read.
  connection.held = true;
  connection.idle->stop();
}

void ReceiveLink::ResumeReadsWhenRoom() {
  if (Full() || resumeReads_.isActive()) return;
  for (const auto& [socket, connection] : connections_) {
    // Read after the events waiting, not inside the processing that made the room.
    if (connection.held) {
      resumeReads_.start(0);
      return;
    }
  }
}

void ReceiveLink::ResumeReads() {
  std::vector<QPointer<QTcpSocket>> held;
  for (auto& [socket, connection] : connections_) {
    if (!connection.held) continue;
    connection.held = false;
    connection.idle->start();
    held.emplace_back(socket);
  }
  // A read may close a connection (a journal that cannot keep its messages) or fill the list
  // again, which holds the rest once more.
  for (const QPointer<QTcpSocket>& socket : held) {
    if (!socket) continue;
    const auto found = connections_.find(socket.data());
    if (found == connections_.end()) continue;
    if (Full()) {
      HoldReads(found->second);
    } else if (socket->bytesAvailable() > 0) {
      ServerSocketClientRead(socket.data());
    }
  }
}

void ReceiveLink::AnswerFirst() {
  if (sendJournal_ == nullptr) return;
  const std::uint64_t sequence = sequences_.empty() ? 0 : sequences_.front();
  sendJournal_->Answering(sequence, sequence != 0 && sequence <= recoveredThrough_);
}

void ReceiveLink::ServerSocketAccept(qintptr descriptor) {
  QTcpSocket* socket = ConnectedSocket(descriptor, &ServerSocket_);
  if (socket == nullptr) return;
  const QHostAddress peerAddress = PlainAddress(socket->peerAddress());
  if (!allowed_.Allows(peerAddress)) {
    // Nothing of it is read: a forged answer must not reach the journal or the handlers.
    const std::string address = peerAddress.toString().toStdString();
    refusals_.Add(address, "Receive connection refused, address not allowed : " + address);
    delete socket;
    return;
  }
  if (static_cast<int>(connections_.size()) >= limits_.recvMaxConnections) {
    refusals_.Add("", "Receive connection refused : " + std::to_string(connections_.size()) +
                          " connections open, the most RECV_MAX_CONNECTIONS allows");
    delete socket;
    return;
  }
  // Replies go out as they are written, not held back for the network's acknowledgements.
  socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
  // What the link does not read waits in the network's send buffers, not in memory here.
  socket->setReadBufferSize(kReadBufferBytes);
  Connection& connection =
      connections_.try_emplace(socket, limits_.rejectedLogLines, peerLog_.NewShare()).first->second;
  connection.idle = new QTimer(socket);
  connection.idle->setSingleShot(true);
  connection.idle->setInterval(std::chrono::seconds(limits_.recvIdleSeconds));
  connect(connection.idle, &QTimer::timeout, this, [this, socket] {
    log_.AddLog("Receive connection silent for " + std::to_string(limits_.recvIdleSeconds) +
                " s, closed : " + socket->peerAddress().toString().toStdString());
    socket->abort();
  });
  connection.idle->start();
  connect(socket, &QTcpSocket::readyRead, this, [this, socket] { ServerSocketClientRead(socket); });
  connect(socket, &QTcpSocket::disconnected, this,
          [this, socket] { ServerSocketClientDisconnect(socket); });
  connect(socket, &QAbstractSocket::errorOccurred, this,
          [this, socket](QAbstractSocket::SocketError error) {
            ServerSocketClientError(socket, error);
          });
  // Bytes may have arrived before the connection was taken.
  if (socket->bytesAvailable() > 0) ServerSocketClientRead(socket);
}

int ReceiveLink::PartialBytes() const {
  int total = 0;
  for (const auto& [socket, connection] : connections_) total += connection.assembly.filled();
  return total;
}

void ReceiveLink::ServerSocketClientRead(QTcpSocket* socket) {
  // readyRead comes once for whatever has arrived, so everything waiting is taken here, one
  // message at a time; the whole messages are journaled together, then answered in order.
  const auto found = connections_.find(socket);
  if (found == connections_.end()) return;
  Connection& connection = found->second;
  // A full list takes no more: what the connection holds waits unread and unanswered until
  // processing has made room, so RECV_BATCH_MAX bounds the list also while the database holds
  // up the processing.
  if (Full()) {
    HoldReads(connection);
    return;
  }
  connection.idle->start();
  const std::size_t room =
      static_cast<std::size_t>(limits_.batchMaxMessages) - RecvList_.size();
  std::vector<protocol::Message> complete;
  while (socket->bytesAvailable() > 0) {
    if (complete.size() == room) {
      HoldReads(connection);
      break;
    }
    MessageAssembly& assembly = connection.assembly;
    qint64 received;
    try {
      received = socket->read(assembly.writePosition(), assembly.room());
    } catch (const std::exception&) {
      emit socketEvent(SocketEvent::kServerReadError, 0);
      break;
    }
    if (received <= 0) break;
    emit socketEvent(SocketEvent::kMessageBytesReceived, 0);
    if (std::optional<protocol::Message> message = assembly.Received(static_cast<int>(received))) {
      complete.push_back(*std::move(message));
    }
  }
  if (complete.empty()) return;

  // Past a few, messages of other services are only answered: they would be dropped unhandled
  // anyway, and a peer sending garbage must not flood the list and the log.
  const std::vector<bool> kept = KeptMessages(complete, connection.rejected);
  std::vector<protocol::Message> journaled;
  for (std::size_t i = 0; i < complete.size(); ++i) {
    if (kept[i]) journaled.push_back(complete[i]);
  }

  std::uint64_t sequence = 0;
  if (journal_ != nullptr && !journaled.empty()) {
    try {
      sequence = journal_->AppendAll(journaled);
    } catch (const std::exception& error) {
      // Never acknowledge what could be lost: the network keeps it and delivers it again.
      for (const protocol::Message& message : journaled) {
        log_.AddLog(std::string("Receive journal write failed, message not acknowledged : ") +
                    error.what() + " : " + message.bytes());
      }
      socket->abort();
      return;
    }
  }
  // Every message is kept first; their replies then go out in one write, in order (small writes
  // one after another would wait on each other's acknowledgements).
  const QDateTime answered = clock().now();
  std::string replies;
  for (std::size_t i = 0; i < complete.size(); ++i) {
    if (kept[i]) {
      replies += MessageComplete(connection, complete[i], journal_ != nullptr ? sequence++ : 0,
                                 answered);
    } else {
      peerLog_.Hold(connection.log);
      ++RecvCount_;
      emit receivedCountChanged(RecvCount_);
      replies += "2222";
    }
  }
  WriteReplies(socket, replies);
  if (Full()) {
    // Once until the list has emptied: while the database holds the list full, every read would
    // say it again.
    if (!fullLogged_) {
      fullLogged_ = true;
      log_.AddLog("Receive batch reached " + std::to_string(RecvList_.size()) +
                  " messages, processed before its connection closes");
    }
    ProcessBatch();
  }
}

const char* ReceiveLink::MessageComplete(Connection& connection, const protocol::Message& message,
                                         std::uint64_t sequence, const QDateTime& answered) {
  ++RecvCount_;
  emit receivedCountChanged(RecvCount_);
  Append(sequence, ReceivedMessage(message, answered));

  if (protocol::IsOurService(message.service())) {
    const std::string code = message.messageCode();
    const std::string kindName = protocol::MsgKindName(message.messageCodeNumber(), code);
    emit messageAccepted(answered, bytes(kindName), bytes(message.responseCode()));
    EmitWaitCount();
    return "1111";
  }
  // Kept in the list all the same; the batch drops it with its own log lines.
  EmitWaitCount();
  peerLog_.Add(connection.log, {"Client Read Error Packet : " + message.bytes()});
  return "2222";
}

void ReceiveLink::WriteReplies(QTcpSocket* socket, const std::string& replies) {
  // The write may report the close of the connection; every message is kept by then.
  const QPointer<QTcpSocket> alive(socket);
  if (alive->state() != QAbstractSocket::ConnectedState) return;
  alive->write(replies.data(), static_cast<qint64>(replies.size()));
  if (alive) alive->flush();
  for (std::size_t i = 0; i < replies.size() / 4; ++i) emit socketEvent(SocketEvent::kAckSent, 0);
}

void ReceiveLink::Append(std::uint64_t sequence, ReceivedMessage message) {
  RecvList_.push_back(std::move(message));
  sequences_.push_back(sequence);
}

void ReceiveLink::DiscardPartial(QTcpSocket* socket) {
  const auto found = connections_.find(socket);
  if (found == connections_.end() || found->second.assembly.filled() == 0) return;
  const std::string partial(found->second.assembly.partial());
  found->second.assembly = MessageAssembly();
  peerLog_.AddLinkLine("Incomplete message discarded at close : " + std::to_string(partial.size()) +
                       " bytes : " + partial);
}

void ReceiveLink::ForgetPeer(QTcpSocket* socket) {
  const auto found = connections_.find(socket);
  if (found == connections_.end()) return;
  if (found->second.log.held() > 0) {
    peerLog_.AddLinkLine("Receive connection closed : " + std::to_string(found->second.log.held()) +
                         " more messages of other services answered 2222, not logged");
  }
  connections_.erase(found);
}

void ReceiveLink::EmitWaitCount() { emit waitingCountChanged(static_cast<int>(RecvList_.size())); }

void ReceiveLink::ServerSocketClientDisconnect(QTcpSocket* socket) {
  emit socketEvent(SocketEvent::kConnectionClosed, static_cast<int>(RecvList_.size()));
  // The rest of this connection's message will not come; no other connection completes it.
  DiscardPartial(socket);
  ForgetPeer(socket);
  ProcessBatch();
  socket->disconnect(this);
  socket->deleteLater();
}

void ReceiveLink::ServerSocketClientError(QTcpSocket* socket, QAbstractSocket::SocketError error) {
  if (error == QAbstractSocket::RemoteHostClosedError) return;
  log_.AddLog("Server Socket Error : " + SystemErrorText(*socket, error));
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
