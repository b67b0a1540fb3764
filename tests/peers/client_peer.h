#pragma once
// A stand-in for a company client program on the client-user link, for link tests and by hand
// (client_peer).
//
// It connects to the server's client port, logs in with a user id and a mode flag, sends
// keep-alive pings ("PING" + its id) by hand or on a timer as the client program does, calls
// an approver, and records every frame the server sends (STX ... ETX, split out of the byte
// stream, so frames that arrive together or in pieces are each recorded once). Each of its
// sends is one write, as the client program writes one frame at a time.
//
// A QObject of the thread that creates it; needs that thread's event loop. It never blocks, so
// it can run on the server's own thread.

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <QTimer>
#include <string>
#include <vector>

namespace kovo::peers {

class ClientPeer : public QObject {
  Q_OBJECT

 public:
  struct Notice {
    std::string code;    // 7 characters
    std::string userId;  // 10 characters, as sent (blank-padded)
  };

  explicit ClientPeer(QObject* parent = nullptr);
  ~ClientPeer() override;

  // Starts connecting, from `from` when given (a loopback alias such as 127.0.0.2 plays another
  // host); connectionUp() or connected() tells when it is done.
  void ConnectTo(const QString& host, quint16 port, const QHostAddress& from = QHostAddress());
  bool connected() const { return socket_.state() == QAbstractSocket::ConnectedState; }
  // True once the connection has been closed (by either side) after it was up.
  bool closed() const { return closed_; }
  void Disconnect();

  // STX "C" + id blank-padded (or cut) to 10 + "SR" + flag + ETX; remembers the id for pings.
  void Login(const std::string& userId, char modeFlag);
  // "PING" + the id of the last login.
  void SendPing();
  // Pings every `intervalMs` until StopPinging or the connection closes.
  void StartPinging(int intervalMs);
  void StopPinging() { pingTimer_.stop(); }
  // STX "F" + approver id + ETX.
  void CallApprover(const std::string& approverId);
  void SendRaw(const std::string& bytes);

  // Every frame received, STX and ETX included, in order.
  const std::vector<std::string>& frames() const { return frames_; }
  // The "Q" frames among them.
  const std::vector<Notice>& notices() const { return notices_; }
  // STX "F" ETX frames: this user was called as approver.
  int approverCalls() const { return approverCalls_; }
  // Bytes received outside any frame.
  const std::string& strayBytes() const { return stray_; }
  bool hasFrame(const std::string& frame) const;
  void clearReceived();

 signals:
  void connectionUp();
  void frameReceived(const QByteArray& frame);
  void connectionClosed();

 private:
  void Read();
  void Record(const std::string& frame);

  QTcpSocket socket_;
  QTimer pingTimer_;
  std::string userId_;
  std::string pending_;
  std::string stray_;
  std::vector<std::string> frames_;
  std::vector<Notice> notices_;
  int approverCalls_ = 0;
  bool closed_ = false;
};

}  // namespace kovo::peers
