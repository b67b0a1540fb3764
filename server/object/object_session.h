#pragma once
// One client of the object service: a thread of its own that owns the client's socket, its
// TKVSERVER object and that object's database connection (opened by the first call that needs
// one). Its first line must be rpc.auth with the service's token (authentication.h), given
// within the login time, in a line of at most kMaxFirstLineBytes; otherwise the client is
// closed without anything run (told so where it sent a line). With the token it takes a seat
// (ServiceSeats), or is told the service is full and closed. It then reads one request per line,
// answers each in order and ends when the client goes, when the service asks it to, when the
// client stays silent for its idle time, or when a line passes kMaxLineBytes (that connection is
// closed; others are not touched). The memory a large line took is given back once it is
// answered.

#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "server/core/link_limits.h"
#include "server/object/authentication.h"
#include "server/object/main_thread_handover.h"
#include "server/object/request_lines.h"
#include "server/object/service_seats.h"

class QTcpSocket;

namespace kovo::object {

class JsonRpcEndpoint;

// Where a session writes why it turned a client away: a key (the cause, the address) and the
// line, for a log that writes a key's line at most once a minute. Any thread.
using RefusalLog = std::function<void(const std::string& key, const std::string& line)>;

class ObjectSession final : public QThread {
  Q_OBJECT

 public:
  static constexpr qsizetype kMaxLineBytes = 16 * 1024 * 1024;
  // Before the token: an rpc.auth line is under 200 bytes, and no more of a longer one is read.
  static constexpr qsizetype kMaxFirstLineBytes = 4096;
  // Room for lines a session keeps between calls.
  static constexpr qsizetype kKeptBufferBytes = 1024 * 1024;
  // Answer bytes a session lets wait in its socket before it waits for the client to read.
  static constexpr qint64 kWriteBacklogBytes = 1024 * 1024;

  // From `limits`: the idle time, the login time and the seats there are (objectMaxConnections).
  // A client turned away (without the token, or without a seat) goes to `refusals`.
  ObjectSession(qintptr socketDescriptor, std::shared_ptr<MainThreadHandover> handover,
                const LinkLimits& limits, std::string token, RefusalLog refusals,
                std::shared_ptr<ServiceSeats> seats, QObject* parent = nullptr);

  // Any thread: ends the session at its next event.
  void RequestEnd();
  // Any thread: turns the client away unless it has given the token already (then false).
  bool Evict();
  // The client has not given the token yet, nor been turned away.
  bool waitingForToken() const { return stage_ == Stage::kWaiting; }

 protected:
  void run() override;

 private:
  enum class Stage { kWaiting, kAuthenticated, kRefused, kEvicted };

  // Leaves kWaiting for `stage`; false when the stage had been left already.
  bool Leave(Stage stage);
  // Answers the complete lines held in lines_. False when the connection is to be closed.
  bool AnswerLines(QTcpSocket& socket, JsonRpcEndpoint& endpoint);
  // Checks the first line and takes a seat; false when the client is to be closed.
  bool Authenticate(QTcpSocket& socket, const QByteArray& line);
  // Logs a client turned away without the token.
  void LogRefusal();
  // Writes a piece of an answer; false when the client is gone or stopped reading.
  bool WriteAnswerPiece(QTcpSocket& socket, std::string_view piece);

  qintptr socketDescriptor_;
  int idleSeconds_;
  int loginSeconds_;
  int maxClients_;
  std::shared_ptr<MainThreadHandover> handover_;
  std::string token_;
  RefusalLog refusals_;
  std::shared_ptr<ServiceSeats> seats_;
  std::string peer_;            // the client's address, for the log
  bool authenticated_ = false;  // with a seat
  std::atomic<Stage> stage_{Stage::kWaiting};
  RequestLines lines_{kMaxFirstLineBytes, kKeptBufferBytes};
  std::atomic<bool> endRequested_{false};
};

}  // namespace kovo::object
