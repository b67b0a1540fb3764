#include "server/links/send_link.h"

#include <sys/socket.h>
#include <sys/types.h>

#include <QHostAddress>
#include <algorithm>
#include <cerrno>
#include <exception>

#include "platform/clock.h"
#include "platform/db.h"
#include "platform/socket_error.h"
#include "platform/text.h"
#include "server/core/log.h"
#include "server/core/send_queue.h"
#include "server/core/server_config.h"
#include "server/core/shared_settings.h"
#include "server/database/server_database.h"
#include "server/links/send_journal.h"
#include "server/links/send_statements.h"
#include "server/protocol/message.h"
#include "server/protocol/msg_kind_names.h"
#include "server/protocol/whole_number.h"

namespace kovo::links {
namespace {

constexpr int kMessageSize = protocol::Message::kSize;

QByteArray bytes(const std::string& text) {
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

int codeNumber(const std::string& code) {
  return static_cast<int>(protocol::WholeNumberOr(code, 0));
}

// The message's code, number and date, as its acknowledgement gives them (NULs read as blanks).
std::string AckFields(const protocol::Message& message) {
  return BlankAckNuls(message.messageCode()) + " : " + BlankAckNuls(message.seqNo()) + ":" +
         BlankAckNuls(message.sendDate());
}

}  // namespace

SendLink::SendLink(database::ServerDatabase& database, Log& log, SendQueue& queue,
                   SharedSettings& settings, ServerConfig& config, QObject* parent)
    : QObject(parent),
      database_(database),
      log_(log),
      SendQueue_(queue),
      settings_(settings),
      config_(config),
      ClientSocket(this),
      SendTimer(this),
      ackUpdates_(database, log, queue.acknowledged()) {
  SendTimer.setSingleShot(true);
  // A coarse timer may fire early; the interval is the least gap between two connections.
  SendTimer.setTimerType(Qt::PreciseTimer);
  connect(&SendTimer, &QTimer::timeout, this, &SendLink::SendTimerTimer);
  AckTimer_.setSingleShot(true);
  connect(&AckTimer_, &QTimer::timeout, this, &SendLink::AckTimeout);
  CloseTimer_.setSingleShot(true);
  // The network is owed its whole wait for the close; a coarse timer may cut it short.
  CloseTimer_.setTimerType(Qt::PreciseTimer);
  connect(&CloseTimer_, &QTimer::timeout, this, &SendLink::CloseTimeout);
  pauseTimer_.setSingleShot(true);
  pauseTimer_.setTimerType(Qt::PreciseTimer);
  connect(&pauseTimer_, &QTimer::timeout, this, &SendLink::PauseOver);
  connect(&ClientSocket, &QTcpSocket::connected, this, &SendLink::ClientSocketConnect);
  connect(&ClientSocket, &QTcpSocket::readyRead, this, &SendLink::ClientSocketRead);
  connect(&ClientSocket, &QTcpSocket::disconnected, this, &SendLink::ClientSocketDisconnect);
  connect(&ClientSocket, &QTcpSocket::errorOccurred, this, &SendLink::ClientSocketError);
  connect(&SendQueue_, &SendQueue::armingRequested, this, &SendLink::ArmIfIdle);
}

SendLink::~SendLink() {
  // No socket event may reach a half-destroyed link.
  ClientSocket.disconnect(this);
  ClientSocket.abort();
}

void SendLink::Close() {
  // An owed message on its way or in its pause stays in the send journal for the next start.
  written_.reset();
  paused_.clear();
  ackUpdates_.Close();
  disconnect(&SendQueue_, nullptr, this, nullptr);
  SendTimer.stop();
  AckTimer_.stop();
  CloseTimer_.stop();
  pauseTimer_.stop();
  // A close event would arm the timer again for what still waits.
  ClientSocket.disconnect(this);
  ClientSocket.abort();
}

void SendLink::Enable_SendTimer() {
  // Starting it again would push a due send back by a full interval.
  if (!SendTimer.isActive()) SendTimer.start(settings_.gbSEND_SOCK_TIME);
}

void SendLink::ArmIfIdle() {
  if (!SendQueue_.empty() && !HasOpenConnection()) Enable_SendTimer();
}

void SendLink::RearmAfterConnection() {
  if (!SendQueue_.empty()) SendTimer.start(settings_.gbSEND_SOCK_TIME);
}

bool SendLink::HasOpenConnection() const {
  return ClientSocket.state() != QAbstractSocket::UnconnectedState;
}

void SendLink::SendTimerTimer() {
  SendTimer.stop();
  if (SendQueue_.empty() || HasOpenConnection()) return;
  // An address the socket cannot be opened with at all; retrying would not help.
  if (config_.ServerIP.empty() || config_.Transport <= 0 || config_.Transport > 65535) {
    log_.AddLog("Socket Open Error Occured");
    ClientSocket.abort();
    return;
  }
  // The connection and the acknowledgement of its message must both come within the time;
  // a network that stays silent would otherwise hold every later message.
  waitingFor_ = "connection";
  AckTimer_.start(limits_.ackWaitMs);
  ClientSocket.connectToHost(QString::fromStdString(config_.ServerIP),
                             static_cast<quint16>(config_.Transport));
}

void SendLink::AckTimeout() {
  log_.AddLog("ACK not received within " + std::to_string(limits_.ackWaitMs) +
              " ms, connection closed : " + waitingFor_);
  // The row keeps its state for the operator; the close arms the timer for the next message.
  NotAcknowledged();
  ClientSocket.abort();
  RearmAfterConnection();
}

void SendLink::CloseTimeout() {
  // The message is acknowledged; only the connection is left to end.
  log_.AddLog("Connection not closed by the network within " + std::to_string(limits_.ackCloseMs) +
              " ms of the ACK, closed : " + waitingFor_);
  ClientSocket.abort();
  RearmAfterConnection();
}

qint64 SendLink::WriteToConnection(const char* data, qint64 size) {
  const qintptr descriptor = ClientSocket.socketDescriptor();
  if (descriptor < 0) return -1;
  // Straight to the connection: the socket's own buffer would send a short write's remainder
  // later, and a message is written whole in one write or not at all.
  ssize_t taken;
  do {
    taken = ::send(static_cast<int>(descriptor), data, static_cast<size_t>(size),
                   MSG_NOSIGNAL | MSG_DONTWAIT);
  } while (taken < 0 && errno == EINTR);
  return taken;
}

void SendLink::ClientSocketConnect() {
  // Bytes left from an acknowledgement cut short on an earlier connection would be completed
  // by this connection's bytes into one that names the wrong row.
  if (!AckBuf_.empty()) {
    log_.AddLog("ACK incomplete, discarded : " +
                BlankAckNuls(AckBuf_.bytes().substr(0, AckBuf_.AckPos() - 1)));
    AckBuf_.Reset();
  }
  NotAcknowledged();
  if (SendQueue_.empty()) return;

  QueuedMessage first = SendQueue_.TakeFirst();
  const std::string& buffer = first.message.bytes();
  const std::string code = first.message.messageCode();
  const std::string seqNo = first.message.seqNo();
  const QDateTime now = clock().now();
  const std::string today = dateText(now);

  const qint64 taken = WriteToConnection(buffer.data(), kMessageSize);
  const std::string kindName = protocol::MsgKindName(codeNumber(code), code);
  if (taken == kMessageSize) {
    log_.AddLog(kindName + " : " + std::string(first.message.headerBytes()));
    waitingFor_ = code + " : " + seqNo;
    ++SentCount_;
    emit sentCountChanged(SentCount_);
    written_ = std::move(first);
    emit waitingCountChanged(static_cast<int>(SendQueue_.size()));
    emit messageWritten(now, bytes(kindName));
    return;
  }

  log_.AddLog(kindName + " : " + seqNo + "---> ClientSocket Write Fail !!!");
  if (first.owed != 0) SendOwedAgain(std::move(first));
  const RowStatement* statement = FindWriteFailureStatement(codeNumber(code));
  if (statement == nullptr) return;
  // The number comes from the message, which may echo outside input; it is written bare.
  if (!db::isDigits(seqNo)) {
    log_.AddLog("Write Fail SeqNo not digits, no update : " + code + " : " + seqNo);
    return;
  }
  const std::string sql = statement->Text(seqNo, database_.Mydb1().escape(today));
  if (!database_.TryExecUpdateSql(sql)) {
    database_.CommitAfterError();
    log_.AddLog("송신오류건 Update 실패 : "_cp949 + code + " : " + seqNo + " : " +
                database_.DatabaseError());
    log_.AddLog(sql);
  }
}

void SendLink::ClientSocketRead() {
  // Several acknowledgements, or one and the start of the next, may wait at once.
  while (ClientSocket.bytesAvailable() > 0) {
    qint64 received;
    try {
      received = ClientSocket.read(AckBuf_.writePosition(), AckBuf_.AckRemain());
    } catch (const std::exception&) {
      emit socketEvent(SocketEvent::kClientReadError, 0);
      AckBuf_.Reset();
      return;
    }
    if (received <= 0) return;
    if (!AckBuf_.Received(static_cast<int>(received))) continue;
    // Another message's acknowledgement leaves the time limit running for this one's. Once it
    // is in, the network closes the connection; one held open (or half-open) would hold every
    // later message, so its close is waited for a bounded time.
    if (ProcessAcknowledgement()) {
      AckTimer_.stop();
      CloseTimer_.start(limits_.ackCloseMs);
    }
    AckBuf_.Reset();
  }
}

bool SendLink::ProcessAcknowledgement() {
  // Taking the 22 bytes apart cannot fail, so "Ack Receive Fail" is never logged.
  const Acknowledgement received = ReadAcknowledgement(AckBuf_.bytes());
  const std::string& ack = received.bytes;
  const std::string& code = received.code;
  const std::string& date = received.date;
  const std::string& seqNo = received.seqNo;
  log_.AddLog("NORVA -> ACK message Received : " + code + " : " + seqNo + ":" + date);
  // Only the message written on this connection can be acknowledged on it: an acknowledgement
  // naming any other would mark a row the network never received.
  if (!written_) {
    log_.AddLog("ACK without a message sent on its connection, nothing updated : " + ack);
    return false;
  }
  if (AckFields(written_->message) != code + " : " + seqNo + ":" + date) {
    log_.AddLog("ACK names another message than the one sent, nothing updated : " + ack +
                " : sent " + AckFields(written_->message));
    return false;
  }
  if (written_->owed != 0) Settle(written_->owed);
  const protocol::Message acknowledged = std::move(written_->message);
  written_.reset();

  const int number = received.codeNumber();
  if (const RowStatement* statement = FindAckStatement(number)) {
    // Outside input written bare into the statement.
    if (!db::isDigits(seqNo)) {
      log_.AddLog("ACK SeqNo not digits, no update : " + code + " : " + seqNo);
      return true;
    }
    ackUpdates_.Acknowledged(acknowledged, *statement);
    return true;
  }
  if (IsAckWithoutUpdate(number)) return true;
  static const std::string unknown = "클라이언트 소켓 Read 내 전문구분코드 오류 "_cp949;
  log_.AddLog(unknown + ack);
  return true;
}

void SendLink::ClientSocketDisconnect() {
  AckTimer_.stop();
  CloseTimer_.stop();
  NotAcknowledged();
  RearmAfterConnection();
}

void SendLink::NotAcknowledged() {
  if (!written_) return;
  QueuedMessage message = *std::move(written_);
  written_.reset();
  if (message.owed != 0) SendOwedAgain(std::move(message));
}

void SendLink::SendOwedAgain(QueuedMessage message) {
  if (BlankAckNuls(message.message.sendDate()) < todayText()) {
    log_.AddLog("Owed message of an earlier day not acknowledged, given up : " +
                message.message.bytes());
    Settle(message.owed);
    return;
  }
  log_.AddLog("Owed message not acknowledged, sent again later : " +
              std::string(message.message.headerBytes()));
  const int doublings = std::min(++message.failedSends, 16);
  const auto pauseMs =
      std::min<qint64>(qint64{settings_.gbSEND_SOCK_TIME} << doublings, kOwedPauseMaxMs);
  paused_.emplace(std::chrono::steady_clock::now() + std::chrono::milliseconds(pauseMs),
                  std::move(message));
  ArmPauseTimer();
}

void SendLink::Settle(OwedMessages::Id id) {
  if (sendJournal_ != nullptr) {
    sendJournal_->Settled(id);
  } else {
    SendQueue_.owed().Settle(id);
  }
}

void SendLink::PauseOver() {
  const auto now = std::chrono::steady_clock::now();
  while (!paused_.empty() && paused_.begin()->first <= now) {
    SendQueue_.Requeue(std::move(paused_.begin()->second));
    paused_.erase(paused_.begin());
  }
  ArmPauseTimer();
  ArmIfIdle();
}

void SendLink::ArmPauseTimer() {
  if (paused_.empty()) return;
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(paused_.begin()->first -
                                                                 std::chrono::steady_clock::now());
  pauseTimer_.start(std::max<qint64>(wait.count(), 0));
}

void SendLink::ClientSocketError(QAbstractSocket::SocketError error) {
  // The network closing its end is the normal end of a connection, reported by the
  // disconnect alone.
  if (error == QAbstractSocket::RemoteHostClosedError) return;
  if (SendQueue_.empty()) return;
  RearmAfterConnection();
  // A network that refuses connections fails every attempt, one an interval.
  const std::string line = "Client Socket ErrCode = " + SystemErrorText(ClientSocket, error);
  socketErrors_.Add(line, line);
}

}  // namespace kovo::links
