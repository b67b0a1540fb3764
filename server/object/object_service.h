#pragma once
// The object service: a TCP listener on the address of config.ini section COM (ADDRESS, default
// "127.0.0.1"; PORT, default 20211) that gives every client connection a TKVSERVER object on a
// thread of its own, speaking JSON-RPC 2.0, one request per line, after the client has given the
// service's token (authentication.h). At most COM_MAX_CONNECTIONS
// clients (config.ini LIMITS) are served at once: the next one gets a JSON-RPC error (code
// -32001) and is closed. Connections that have not given the token yet take none of that room:
// they have LOGIN_TIME to give it and wait in a room of the same size of their own, from which
// the oldest is turned away for a newcomer. Clients turned away are logged a line a minute for
// each cause and address (ThrottledLog).
//
// Main thread. The work objects' calls need from the server's own state runs on this thread
// through `work`; `log` gets the objects' log lines. Both must outlive Stop() (not the threads:
// Stop() cuts them off). The main thread never waits for an object's thread, except Stop(),
// which gives the threads a bounded time to end after every hand-over has been refused.

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <string>

#include "platform/tcp_listener.h"

#include "server/core/link_limits.h"
#include "server/core/log.h"
#include "server/core/throttled_log.h"
#include "server/object/authentication.h"
#include "server/object/main_thread_handover.h"
#include "server/object/main_thread_work.h"
#include "server/object/service_seats.h"

namespace kovo::object {

class ObjectSession;

class ObjectService final : public QObject {
  Q_OBJECT

 public:
  ObjectService(MainThreadWork& work, Log& log, QObject* parent = nullptr);
  ~ObjectService() override;

  // Listens on config.ini's address, and logs what is wrong with its COM section (a port out of
  // range, a TOKEN other local users may read). False (with errorString()) when it cannot.
  bool Start();
  // Listens on this address; port 0 picks a free one (see port()).
  bool Start(const QHostAddress& address, quint16 port);
  // Stops listening, refuses further hand-overs, ends every client's session and waits for the
  // sessions at most `waitMs` altogether; a session still busy after that (in a database
  // statement) ends on its own later. Emits no objectReleased for them. Runs once.
  void Stop(int waitMs = 5000);

  // The cap, the idle time and the login time for connections accepted later; the defaults
  // until set.
  void SetLimits(const LinkLimits& limits) { limits_ = limits; }
  // The token clients must give first, for connections accepted later; a fresh one until set.
  void SetToken(const std::string& token) { token_ = token; }
  const std::string& token() const { return token_; }

  bool listening() const { return server_->isListening(); }
  quint16 port() const { return server_->serverPort(); }
  QString errorString() const { return error_; }
  int liveObjects() const { return static_cast<int>(sessions_.size()); }

 signals:
  // A client connected and got its object / its object is gone.
  void objectCreated();
  void objectReleased();
  // The last live object is gone: a copy started for automation ends now.
  void lastObjectReleased();

 private:
  void Accept(qintptr socketDescriptor);
  // Past the cap: a JSON-RPC error line and the close.
  void Refuse(qintptr socketDescriptor);
  // Turns the oldest clients away that have not given the token, while their room is full.
  void MakeRoomToAuthenticate();
  void Finished(ObjectSession* session);

  Log& log_;
  LinkLimits limits_;
  std::string token_ = NewServiceToken();
  // Clients turned away, a line a minute for each address and cause.
  ThrottledLog refusals_{log_};
  std::shared_ptr<ServiceSeats> seats_ = std::make_shared<ServiceSeats>();
  std::shared_ptr<MainThreadHandover> handover_;
  std::unique_ptr<TcpListener> server_;
  QList<ObjectSession*> sessions_;
  // The sessions whose clients may not have given the token yet, oldest first.
  QList<ObjectSession*> waiting_;
  bool stopped_ = false;
  QString error_;
};

}  // namespace kovo::object
