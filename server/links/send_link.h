#pragma once
// The upstream send link: takes the messages of SendQueue out one at a time, each on a
// connection of its own to the network's send port (ServerConfig ServerIP:Transport). It writes
// the first queued message in one 300-byte write, reads the network's 22-byte acknowledgement
// and marks the request row acknowledged; the network closes the connection, and the next
// message goes out one SEND_SOCK_TIME interval after that close. The link closes a connection
// itself when the connection or the acknowledgement does not come within the time limit
// (LinkLimits ackWaitMs): that message's row keeps its state and the queue moves on; and when
// the network has not closed it within ackCloseMs of the acknowledgement (a held or half-open
// connection), logged once. A message that cannot be written is dropped (its request row marked
// failed) and never sent again. Socket errors repeated while the network refuses connections are
// logged once a minute with their count (ThrottledLog).
//
// An acknowledgement counts only for the message written on its connection: it must name that
// message's code, number and date. Any other is logged and changes nothing.
//
// The row update an acknowledgement owes is AckUpdates' to run: one the database cannot take
// now is kept (in the acknowledgement journal once OpenAckJournal has run) and tried again until
// it is written, and its row is not built again meanwhile.
//
// A message owed to the network (SendQueue's owed lane: replies, re-requests) is settled when
// the network acknowledges it. One that cannot be written, or that the connection ends without
// acknowledging, waits a pause that doubles with every such send (from two SEND_SOCK_TIME
// intervals up to kOwedPauseMaxMs) and then goes again at the end of its lane, which goes on
// meanwhile. It is given up, logged whole, only once its date is no longer today: the network
// takes no reply of a day gone by.
//
// Two armings start SendTimer. A producer's (the queue's arming rule, ArmIfIdle) never puts off
// a countdown under way, so steady arrivals cannot hold back a send that is due; the link's own
// when a connection ends waits one full interval, which bounds the send rate.
//
// Used on the main thread only. Its counters, the last message written and its socket events
// are signals carrying data, for a window to show.

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QTcpSocket>
#include <QTimer>
#include <chrono>
#include <map>
#include <optional>
#include <string>

#include "server/core/link_limits.h"
#include "server/core/send_queue.h"
#include "server/core/throttled_log.h"
#include "server/links/ack_updates.h"
#include "server/links/acknowledgement.h"
#include "server/links/socket_event.h"

namespace kovo {
class Log;
struct ServerConfig;
struct SharedSettings;
namespace database {
class ServerDatabase;
}
}  // namespace kovo

namespace kovo::links {

class SendJournal;

class SendLink : public QObject {
  Q_OBJECT

 public:
  static constexpr int kOwedPauseMaxMs = 60000;

  SendLink(database::ServerDatabase& database, Log& log, SendQueue& queue, SharedSettings& settings,
           ServerConfig& config, QObject* parent = nullptr);
  ~SendLink() override;

  // Starts the one-shot SendTimer with interval gbSEND_SOCK_TIME, unless it is counting down
  // already: a call while it runs leaves it running.
  void Enable_SendTimer();

  // A producer's arming (the queue's arming rule): arms the timer when messages wait and no
  // connection is open (or opening).
  void ArmIfIdle();

  // Shut-down: stops listening to the queue's arming rule, stops SendTimer and drops the
  // connection without acting on its close; the link sends nothing more. What waits in the queue
  // is left to its owner.
  void Close();

  // The acknowledgement's time limit and the wait for the close after it; the next connection
  // uses them.
  void SetLimits(const LinkLimits& limits) { limits_ = limits; }

  // Start-up: opens the acknowledgement journal in `folder` and tries again the row updates an
  // earlier run could not write. Throws std::runtime_error as JournalFile::Open.
  std::size_t OpenAckJournal(const std::string& folder, bool sync = true) {
    return ackUpdates_.Open(folder, sync);
  }
  // Row updates of acknowledgements waiting for the database.
  std::size_t waitingAckUpdates() const { return ackUpdates_.waiting(); }

  // Where owed messages the network acknowledged (or the link gave up) are marked settled;
  // nullptr for none (the queue's ledger alone then forgets them). Not owned.
  void SetSendJournal(SendJournal* sendJournal) { sendJournal_ = sendJournal; }

  bool HasOpenConnection() const;
  bool SendTimerActive() const { return SendTimer.isActive(); }
  // The interval of the last arming (gbSEND_SOCK_TIME as it was then).
  int SendTimerInterval() const { return SendTimer.interval(); }
  int SentCount() const { return SentCount_; }
  const AckBuffer& AckBuf() const { return AckBuf_; }

 signals:
  // Messages written since start.
  void sentCountChanged(int count);
  // Messages left in the queue.
  void waitingCountChanged(int count);
  // A message was written whole: when, and the name of its kind (cp949).
  void messageWritten(const QDateTime& at, const QByteArray& kindName);
  void socketEvent(kovo::links::SocketEvent event, int count);

 protected:
  // Hands `size` bytes to the open connection in one non-blocking send and returns how many it
  // took, or -1 when the send failed. Nothing is buffered for later: what it does not take is
  // not sent.
  virtual qint64 WriteToConnection(const char* data, qint64 size);

 private:
  void SendTimerTimer();
  void ClientSocketConnect();
  void ClientSocketRead();
  void ClientSocketDisconnect();
  void ClientSocketError(QAbstractSocket::SocketError error);
  void AckTimeout();
  // The network kept the connection open past ackCloseMs after the acknowledgement.
  void CloseTimeout();
  // The link's own arming once a connection has ended (closed, failed or given up): the next
  // message waits one full interval.
  void RearmAfterConnection();

  // True when the acknowledgement was that of the message written on this connection.
  bool ProcessAcknowledgement();
  void MarkWriteFailure(const std::string& code, const std::string& seqNo);
  // The message written on this connection was not acknowledged: an owed one goes again.
  void NotAcknowledged();
  void SendOwedAgain(QueuedMessage message);
  // Owed message `id` was acknowledged, or given up.
  void Settle(OwedMessages::Id id);
  // Puts the owed messages whose pause is over back in their lane.
  void PauseOver();
  void ArmPauseTimer();

  database::ServerDatabase& database_;
  Log& log_;
  SendQueue& SendQueue_;
  SharedSettings& settings_;
  ServerConfig& config_;
  SendJournal* sendJournal_ = nullptr;

  QTcpSocket ClientSocket;
  QTimer SendTimer;
  QTimer AckTimer_;
  QTimer CloseTimer_;
  ThrottledLog socketErrors_{log_};
  // Owed messages the network did not acknowledge, until their pause is over.
  std::multimap<std::chrono::steady_clock::time_point, QueuedMessage> paused_;
  QTimer pauseTimer_;
  std::string waitingFor_;  // the message (or the connection) the timer waits for
  // The message written on the open connection, until its acknowledgement.
  std::optional<QueuedMessage> written_;
  LinkLimits limits_;
  AckBuffer AckBuf_;
  AckUpdates ackUpdates_;
  int SentCount_ = 0;
};

}  // namespace kovo::links
