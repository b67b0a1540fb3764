#pragma once
// The upstream receive link: the network connects to the receive port (ServerConfig RecvPort)
// and writes 300-byte messages one after another on one connection. Every complete message is
// answered at once with "1111" (service "QX2" or "VAS") or "2222" (any other service) and kept
// in RecvList. When the network closes the connection, the whole list goes to the batch
// processor inside that close event.
//
// All connections feed one assembly buffer (the network delivers on one connection at a time).
// A read takes at most the bytes that complete the current message; what follows waits in the
// connection for the next read. A message left incomplete when the connection that began it
// closes is discarded with a log line, so it is never completed by another connection's bytes.
//
// Used on the main thread only. Its counters, the last message accepted and the socket events
// are signals carrying data, for a window to show.

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <array>
#include <functional>
#include <string>

#include "server/links/receive_batch.h"
#include "server/links/socket_event.h"

namespace kovo {
class Log;
struct ServerConfig;
}  // namespace kovo

namespace kovo::links {

class ReceiveLink : public QObject {
  Q_OBJECT

 public:
  static constexpr int kMessageSize = 300;

  // `config` is read when the link opens (its RecvPort). `processor` gets every batch.
  ReceiveLink(Log& log, const ServerConfig& config, BatchProcessor& processor,
              QObject* parent = nullptr);
  ~ReceiveLink() override;

  // --- ServerSocket ---
  // Listens on config.RecvPort on every address. False when the port cannot be opened (in use,
  // say); errorString() says why.
  bool Open();
  QString errorString() const { return ServerSocket_.errorString(); }
  bool isListening() const { return ServerSocket_.isListening(); }
  quint16 serverPort() const { return ServerSocket_.serverPort(); }
  // Shut-down: stops listening and drops every connection without processing; what waits in
  // RecvList stays there.
  void Close();
  // Shut-down, after Close(): drops the messages still waiting in RecvList unprocessed.
  void ClearRecvList() { RecvList_.clear(); }

  // What a socket timeout on a connection starts: the send link's Enable_SendTimer.
  void SetSendTimerStarter(std::function<void()> starter) {
    sendTimerStarter_ = std::move(starter);
  }

  // --- assembly state ---
  // RecvPos counts from 1 (1 when empty); RecvRemain is what the message still lacks.
  int RecvPos() const { return RecvPos_; }
  int RecvRemain() const { return RecvRemain_; }
  const ReceivedMessages& RecvList() const { return RecvList_; }
  int RecvCount() const { return RecvCount_; }

  // --- socket events (public so tests can raise them) ---
  // Reads what `socket` has, one message at a time, answering each complete one.
  void ServerSocketClientRead(QTcpSocket* socket);
  // The network closed `socket`: the batch is processed now.
  void ServerSocketClientDisconnect(QTcpSocket* socket);
  // Logs "Server Socket Error : " + the Qt error number, then: NetworkError and
  // SocketResourceError (the aborted-connection and no-buffer cases) close the connection;
  // SocketTimeoutError starts the send timer; any other error is logged with its text and the
  // socket layer closes the connection as it does for that error. The peer closing its end
  // (RemoteHostClosedError) is the normal end of a delivery, reported by the close event only.
  void ServerSocketClientError(QTcpSocket* socket, QAbstractSocket::SocketError error);

 signals:
  // Complete messages received since start.
  void receivedCountChanged(int count);
  // Entries waiting in RecvList.
  void waitingCountChanged(int count);
  // A message of our services was accepted: when, the name of its kind and its response code
  // (cp949).
  void messageAccepted(const QDateTime& at, const QByteArray& kindName,
                       const QByteArray& responseCode);
  void socketEvent(kovo::links::SocketEvent event, int count);

 private:
  void ServerSocketAccept();
  // The buffer holds a whole message: count it, keep it, answer it, empty the buffer.
  void MessageComplete(QTcpSocket* socket);
  void ResetRecvBuf();
  void EmitWaitCount();

  Log& log_;
  const ServerConfig& config_;
  BatchProcessor& processor_;
  std::function<void()> sendTimerStarter_;

  QTcpServer ServerSocket_;
  std::array<char, kMessageSize> RecvBuf_{};
  int RecvPos_ = 1;
  int RecvRemain_ = kMessageSize;
  // The connection whose bytes are in the buffer while a message is incomplete.
  QPointer<QTcpSocket> partialFrom_;
  ReceivedMessages RecvList_;
  int RecvCount_ = 0;
};

}  // namespace kovo::links
