#pragma once
// The upstream receive link: the network connects to the receive port (ServerConfig RecvPort)
// and writes 300-byte messages one after another on a connection. Every complete message is
// written to the receive journal (when one is set) and made durable, then answered with "1111"
// (service "QX2" or "VAS") or "2222" (any other service) and kept in RecvList. When the network
// closes a connection, the whole list goes to the batch processor inside that close event; each
// message the processor is done with is marked done in the journal, once what it owes the
// network (its reply, its re-requests) is kept in the send journal.
//
// Each connection assembles its own messages: a read takes at most the bytes that complete that
// connection's current message, and what follows waits for the next read. A message left
// incomplete when its connection closes is discarded with a log line. A message the journal
// cannot keep is not answered: it is logged whole and its connection is closed, so the network
// delivers it again later.
//
// Messages the processor leaves in RecvList are processed later, never inside an event that
// comes meanwhile (a close, a full batch): at once after the events waiting when it only gave
// them their turn; after a pause (RetryPause) when the database could not take the first one.
//
// Bounds (LinkLimits): past RECV_MAX_CONNECTIONS a new connection is closed at once; a
// connection silent for the idle time is closed, which processes its
// batch as any close does; a batch that reaches the cap is processed while its connection goes
// on, and the list never holds more: while it is full (the database holding up its processing,
// say) no connection is read, so what they carry waits unread and unanswered in the network's
// buffers, and their idle time does not run; reading goes on once processing has made room.
// The line that says the cap was reached is written once until the list has emptied. Of one
// connection's messages of other services only the first few are logged and kept,
// the rest are answered "2222" and counted, the count logged at its close. Those lines, the
// lines the batch writes about such a message (peerLog()), and the line of a message cut off by
// its close, go to the log within the bounds of kPeerLog.
//
// Each kept message carries the moment its reply went out (ReceivedMessage), so what it stores
// counts as received then, however long the database holds it up.
//
// Only peers of the allowed addresses (ReceivePeers) are served: any other is closed as soon as
// it is taken, before a byte of it is read, with a log line naming its address (once a minute
// per address, with a count).
//
// Used on the main thread only. Its counters, the last message accepted and the socket events
// are signals carrying data, for a window to show.

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpSocket>
#include <QTimer>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>

#include "platform/tcp_listener.h"
#include "server/core/first_few.h"
#include "server/core/link_limits.h"
#include "server/core/peer_log.h"
#include "server/core/throttled_log.h"
#include "server/links/message_assembly.h"
#include "server/links/receive_batch.h"
#include "server/links/receive_journal.h"
#include "server/links/receive_peers.h"
#include "server/links/retry_pause.h"
#include "server/links/send_journal.h"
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
  // Bytes of the log that messages of other services and cut-off messages may fill (PeerLog).
  static constexpr PeerLog::Bounds kPeerLog{{16 * 1024, 8 * 1024}, {64 * 1024, 32 * 1024}};
  // Bytes a connection's socket holds that the link has not read.
  static constexpr qint64 kReadBufferBytes = 64 * 1024;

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
  // Shut-down: stops listening and drops every connection (their incomplete messages are
  // discarded with a log line) without processing; what waits in RecvList stays there.
  void Close();
  // Shut-down, after Close() and the last processing: forgets what still waits in RecvList,
  // which the journal keeps for the next start.
  void ClearRecvList();

  // Idle time, batch cap and rejected-message log lines; connections opened later use them.
  void SetLimits(const LinkLimits& limits) { limits_ = limits; }

  // The peers served from now on; until it is called, none.
  void SetAllowedPeers(ReceivePeers peers) { allowed_ = std::move(peers); }
  const ReceivePeers& allowedPeers() const { return allowed_; }

  // The journal every accepted message goes to first; nullptr for none. Not owned.
  void SetJournal(ReceiveJournal* journal) { journal_ = journal; }
  // Where what a processed message owes the network is kept before the message counts as done;
  // nullptr for none. Not owned.
  void SetSendJournal(SendJournal* sendJournal) { sendJournal_ = sendJournal; }
  // Start-up, before listening: opens the journal and puts the messages it holds that were
  // never processed first in RecvList (logged with their number); ProcessPending runs them once
  // start-up has what their handlers need. Throws std::runtime_error when the journal cannot be
  // opened.
  void RecoverJournal();
  // Hands what waits in RecvList to the processor now, unless a later go is already due; true
  // when nothing is left waiting.
  bool ProcessPending();
  // Shut-down: the same, turn after turn until nothing is left or the database cannot take the
  // first message; true when nothing is left.
  bool ProcessAllPending();

  // What a socket timeout on a connection starts: the send link's Enable_SendTimer.
  void SetSendTimerStarter(std::function<void()> starter) {
    sendTimerStarter_ = std::move(starter);
  }

  // --- assembly state ---
  // Bytes of incomplete messages held for all connections.
  int PartialBytes() const;
  const ReceivedMessages& RecvList() const { return RecvList_; }
  int RecvCount() const { return RecvCount_; }
  // The log's bounds for what peers send, for the lines the batch writes about a message of
  // another service.
  PeerLog& peerLog() { return peerLog_; }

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
  // What the link keeps of one connection, from its accept to its close event.
  struct Connection {
    Connection(int rejectedLogLines, PeerLog::Share logShare)
        : rejected(rejectedLogLines), log(logShare) {}
    MessageAssembly assembly;  // its message in the making
    QTimer* idle = nullptr;    // a child of the socket
    FirstFew rejected;         // messages of other services: the few logged and kept
    PeerLog::Share log;        // its share of the log
    bool held = false;         // not read while the list is full
  };

  // A connection taken: served when its peer is allowed and the link is under its cap.
  void ServerSocketAccept(qintptr descriptor);
  // A journaled message (`sequence` 0 without a journal) of `connection`, its reply written at
  // `answered`: count it, keep it; its reply.
  const char* MessageComplete(Connection& connection, const protocol::Message& message,
                              std::uint64_t sequence, const QDateTime& answered);
  // The replies of one read ("1111"/"2222" each) in one write, while `socket` is connected.
  void WriteReplies(QTcpSocket* socket, const std::string& replies);
  // Logs and forgets the incomplete message of `socket`, if any.
  void DiscardPartial(QTcpSocket* socket);
  // Forgets what the link keeps about `socket`, logging the rejected messages not logged.
  void ForgetPeer(QTcpSocket* socket);
  void Append(std::uint64_t sequence, ReceivedMessage message);
  // The batch processing of a close (also of an empty list); true when nothing is left. While
  // a later go is due (retryTimer_), it waits for that.
  bool ProcessBatch();
  // What is owed from now on answers the first message of RecvList.
  void AnswerFirst();
  // RecvList holds RECV_BATCH_MAX messages.
  bool Full() const;
  // `connection` is not read until the list has room.
  void HoldReads(Connection& connection);
  // Reads the held connections, after the events waiting, once the list has room.
  void ResumeReadsWhenRoom();
  void ResumeReads();
  void EmitWaitCount();

  Log& log_;
  const ServerConfig& config_;
  BatchProcessor& processor_;
  std::function<void()> sendTimerStarter_;
  ReceiveJournal* journal_ = nullptr;
  SendJournal* sendJournal_ = nullptr;

  TcpListener ServerSocket_;
  std::map<QTcpSocket*, Connection> connections_;
  LinkLimits limits_;
  ReceivePeers allowed_;
  ThrottledLog refusals_;
  PeerLog peerLog_;
  ReceivedMessages RecvList_;
  // The journal sequence of each RecvList entry (0 without a journal).
  std::deque<std::uint64_t> sequences_;
  // The last message the journal held at the start, not processed before it.
  std::uint64_t recoveredThrough_ = 0;
  QTimer retryTimer_;
  RetryPause retryPause_;
  QTimer resumeReads_;
  // "Receive batch reached" was written since the list was last empty.
  bool fullLogged_ = false;
  int RecvCount_ = 0;
};

}  // namespace kovo::links
