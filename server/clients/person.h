#pragma once
// TPerson: one logged-in client connection. Plain accessors only; the client link owns the
// objects and decides when a user comes and goes.

#include <QPointer>
#include <QTcpSocket>
#include <string>

namespace kovo::clients {

class TPerson {
 public:
  // The login id with surrounding blanks trimmed.
  void SetUserID(std::string userId) { userId_ = std::move(userId); }
  const std::string& GetUserID() const { return userId_; }

  // The connection, not owned. Reads as null once the socket object is gone.
  void SetSocket(QTcpSocket* socket) { socket_ = socket; }
  QTcpSocket* GetSocket() const { return socket_.data(); }

  // Keep-alive ticks since the last ping.
  void ResetPing() { missedPings_ = 0; }
  void IncPing() { ++missedPings_; }
  int GetPingCount() const { return missedPings_; }

  // 1 = automatic send/receive module, 0 = ordinary user.
  void SetSRMode(int mode) { srMode_ = mode; }
  int GetSRMode() const { return srMode_; }

 private:
  std::string userId_;
  QPointer<QTcpSocket> socket_;
  int missedPings_ = 0;
  int srMode_ = 0;
};

}  // namespace kovo::clients
