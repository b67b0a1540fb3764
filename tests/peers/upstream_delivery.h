#pragma once
// The upstream network's delivering side, for link tests: it connects to the server's receive
// port, writes 300-byte messages one after another on that one connection, checks the 4-byte
// reply to each ("1111" for service "QX2" or "VAS", "2222" for any other) and closes the
// connection when the batch is out, which makes the server process it.
//
// A delivery writes one unit at a time and the next only when the replies to the last are in:
// a unit is one message in one write, one message as 100 bytes and then the other 200, or two
// messages in one 600-byte write. Raw writes and closes are there for the cases a plan does not
// cover (a lone partial message, say).
//
// A QObject of the thread that creates it; it never blocks, so it can run on the server's own
// thread.

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <string>
#include <string_view>
#include <vector>

namespace kovo::peers {

class UpstreamDelivery : public QObject {
  Q_OBJECT

 public:
  enum class Split {
    kWhole,            // each message in one write
    kHundredThenRest,  // 100 bytes, a pause, then the other 200
    kTwoAtOnce,        // two messages in one write (the last one alone when odd)
  };

  struct Plan {
    std::vector<std::string> messages;
    Split split = Split::kWhole;
    bool closeAtEnd = true;
    int pieceGapMs = 20;  // the pause inside a split message
  };

  explicit UpstreamDelivery(QObject* parent = nullptr);
  ~UpstreamDelivery() override;

  // The reply the server owes `message`.
  static std::string ExpectedReply(std::string_view message);

  // Connects and delivers `plan`; done() tells when it is over.
  void Deliver(const QString& host, quint16 port, Plan plan);
  // Every reply in, and the connection closed when the plan says so; or the delivery failed.
  bool done() const { return done_; }
  // Done without a problem.
  bool ok() const { return done_ && problems_.empty(); }
  // Wrong replies, replies nobody asked for, a connection lost too early, ... as text.
  const std::vector<std::string>& problems() const { return problems_; }

  // --- by hand ---
  // Later connections come from this local address (a loopback alias such as 127.0.0.2 plays
  // another host); a null address lets the system choose.
  void SetLocalAddress(const QHostAddress& address) { localAddress_ = address; }
  void ConnectTo(const QString& host, quint16 port);
  bool connected() const { return socket_.state() == QAbstractSocket::ConnectedState; }
  // One write of exactly these bytes.
  void Write(const std::string& bytes);
  // Closes the connection after what was written has gone out.
  void Close() { socket_.disconnectFromHost(); }
  // True once the connection has ended after it was up.
  bool closed() const { return closed_; }

  // Every 4-byte reply received (since the last Deliver), in order.
  const std::vector<std::string>& replies() const { return replies_; }
  // Bytes received that do not make a whole reply yet.
  const std::string& pendingBytes() const { return pending_; }

 signals:
  void finished();

 private:
  void Connected();
  void Read();
  void Disconnected();
  void WriteNextUnit();
  void Finish();

  QTcpSocket socket_;
  QHostAddress localAddress_;
  Plan plan_;
  bool delivering_ = false;
  std::size_t nextMessage_ = 0;    // first message not yet written
  std::size_t repliesWanted_ = 0;  // replies the written units are owed, in all
  bool done_ = false;
  bool closed_ = false;
  std::string pending_;
  std::vector<std::string> replies_;
  std::vector<std::string> expected_;
  std::vector<std::string> problems_;
};

}  // namespace kovo::peers
