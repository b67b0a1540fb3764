#pragma once
// A stand-in for the upstream network, for link tests and by hand (upstream_peer).
//
// Send port side: listens on a port; on every connection it reads one 300-byte message,
// records it, answers the 22-byte acknowledgement built from it and closes the connection.
// How it answers can be changed: a delay, the acknowledgement written in pieces, NULs in place
// of blanks, any rewrite of its bytes, no answer at all (close at once), the connection kept
// open after the answer, and a time after which a connection that has delivered no message is
// closed. StopListening refuses connections until
// the next Listen.
//
// The receive side (connecting to the server's receive port to deliver messages) is
// upstream_delivery.h; network_answering.h joins the two into a network that answers.
//
// A QObject of the thread that creates it; needs that thread's event loop.

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class QTcpSocket;

namespace kovo::peers {

// The acknowledgement of `message` (at least 79 bytes): its code (offset 58, 7 bytes), its date
// (71, 8), its number (65, 6) and one blank spare byte.
std::string BuildAcknowledgement(std::string_view message);

class UpstreamPeer : public QObject {
  Q_OBJECT

 public:
  struct AckBehaviour {
    bool acknowledge = true;    // false: close without answering once the message is in
    int delayMs = 0;            // wait this long after the message before answering
    std::vector<int> pieces;    // byte counts of the pieces written; empty: all 22 at once
    int pieceGapMs = 20;        // wait between two pieces
    bool blanksAsNuls = false;  // every blank of the acknowledgement sent as NUL
    // Applied last to the acknowledgement's bytes; may change their length.
    std::function<std::string(std::string)> rewrite;
    int idleTimeoutMs = 0;      // > 0: close a connection that has delivered no message by then
    bool closeAfterAck = true;  // false: keep the connection open until the other end closes it
  };

  struct ReceivedMessage {
    std::string bytes;  // exactly 300
    int connection;     // index into connections()
    qint64 receivedNs;  // on elapsedNs()'s clock
  };

  struct ConnectionRecord {
    qint64 openedNs = 0;
    qint64 closedNs = -1;  // when the peer closed it or saw it closed; -1 while open
    qint64 bytesReceived = 0;
  };

  explicit UpstreamPeer(QObject* parent = nullptr);
  ~UpstreamPeer() override;

  // Listens on `port` (0: any free port; afterwards port() tells which). False when the port
  // cannot be had.
  bool Listen(quint16 port = 0, const QHostAddress& address = QHostAddress::LocalHost);
  // Stops accepting: new connections are refused. Open connections go on. The port stays bound
  // (without listening), so nothing else on the machine can take it meanwhile and receive what
  // the server sends there.
  void StopListening();
  bool listening() const { return server_.isListening(); }
  // The port of the last successful Listen, kept after StopListening.
  quint16 port() const { return port_; }

  void setAckBehaviour(AckBehaviour behaviour) { behaviour_ = std::move(behaviour); }
  const AckBehaviour& ackBehaviour() const { return behaviour_; }

  const std::vector<ReceivedMessage>& received() const { return received_; }
  std::vector<std::string> receivedBytes() const;
  const std::vector<ConnectionRecord>& connections() const { return connections_; }
  int openConnections() const { return static_cast<int>(sockets_.size()); }

  // Nanoseconds since the peer was created; the clock of every time it records.
  qint64 elapsedNs() const { return clock_.nsecsElapsed(); }

 signals:
  void messageReceived(const QByteArray& message);
  // The whole acknowledgement of `message` is written and its connection is being closed.
  void acknowledged(const QByteArray& message);

 private:
  void Accept();
  void Read(QTcpSocket* socket);
  void Answer(QTcpSocket* socket, const std::string& message);
  void WritePieces(QTcpSocket* socket, const std::string& message, std::string ack,
                   std::vector<int> pieces);
  void Close(QTcpSocket* socket);
  void Closed(QTcpSocket* socket);

  struct Connection {
    int index;
    std::string pending;
    bool messageIn = false;
  };

  QTcpServer server_;
  quint16 port_ = 0;
  int reserved_ = -1;  // bound, not listening, while stopped
  AckBehaviour behaviour_;
  QElapsedTimer clock_;
  std::map<QTcpSocket*, Connection> sockets_;
  std::vector<ReceivedMessage> received_;
  std::vector<ConnectionRecord> connections_;
};

}  // namespace kovo::peers
