#include "server/object/object_service.h"

#include <malloc.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QTcpSocket>
#include <QTimer>

#include "platform/ini.h"
#include "platform/program_folder.h"
#include "platform/text.h"
#include "server/object/client/service_address.h"
#include "server/object/object_session.h"

namespace kovo::object {

ObjectService::ObjectService(MainThreadWork& work, Log& log, QObject* parent)
    : QObject(parent),
      log_(log),
      handover_(MainThreadHandover::Create(work, log)),
      // Every incoming connection goes, still unopened, to a session thread.
      server_(std::make_unique<TcpListener>(
          "Object service", [this](qintptr descriptor) { Accept(descriptor); },
          [this](const std::string& line) { log_.AddLog(line); })) {}

ObjectService::~ObjectService() { Stop(); }

bool ObjectService::Start() {
  const IniFile config(configIniPath());
  const ServiceAddress service = ReadServiceAddress(config);
  for (const std::string& problem : {ServicePortProblem(config), ExposedTokenWarning(config)}) {
    if (!problem.empty()) log_.AddLog(problem);
  }
  const QString name = text::toQString(service.address).trimmed();
  // A name that is not an address must not fall back to listening everywhere.
  QHostAddress address(name);
  if (name.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
    address = QHostAddress(QHostAddress::LocalHost);
  }
  if (address.isNull()) {
    error_ = "COM ADDRESS is not an IP address: " + name;
    return false;
  }
  return Start(address, static_cast<quint16>(service.port));
}

bool ObjectService::Start(const QHostAddress& address, quint16 port) {
  if (stopped_) {
    error_ = "the object service has been stopped";
    return false;
  }
  if (!server_->listen(address, port, kListenBacklog)) {
    error_ = server_->errorString();
    return false;
  }
  error_.clear();
  return true;
}

void ObjectService::Accept(qintptr socketDescriptor) {
  if (seats_->taken() >= limits_.objectMaxConnections) {
    Refuse(socketDescriptor);
    return;
  }
  MakeRoomToAuthenticate();
  // A session's refusal is counted on the main thread, where the once-a-minute log lives.
  RefusalLog refusals = [handover = handover_, log = &refusals_](const std::string& key,
                                                                 const std::string& line) {
    handover->Post([log, key, line] { log->Add(key, line); });
  };
  auto* session = new ObjectSession(socketDescriptor, handover_, limits_, token_,
                                    std::move(refusals), seats_, this);
  connect(session, &QThread::finished, this, [this, session] { Finished(session); });
  sessions_.append(session);
  waiting_.append(session);
  session->start();
  emit objectCreated();
}

void ObjectService::MakeRoomToAuthenticate() {
  waiting_.removeIf([](ObjectSession* session) { return !session->waitingForToken(); });
  // One that gives the token just now is not turned away, and leaves room all the same.
  while (!waiting_.isEmpty() && waiting_.size() >= limits_.objectMaxConnections) {
    waiting_.takeFirst()->Evict();
  }
}

void ObjectService::Refuse(qintptr socketDescriptor) {
  refusals_.Add("seats", NoSeatLogLine(limits_.objectMaxConnections));
  auto* socket = new QTcpSocket(this);
  if (!socket->setSocketDescriptor(socketDescriptor)) {
    ::close(static_cast<int>(socketDescriptor));
    socket->deleteLater();
    return;
  }
  // One answer without an id (no request was read), then the close.
  socket->write(NoSeatAnswer(QJsonValue::Null, limits_.objectMaxConnections));
  connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  socket->disconnectFromHost();
  // A peer that never reads must not keep the socket: it goes after a short grace.
  QTimer::singleShot(5000, socket, [socket] { socket->abort(); });
}

void ObjectService::Finished(ObjectSession* session) {
  waiting_.removeOne(session);
  if (!sessions_.removeOne(session)) return;
  session->wait();  // past finished(): only the thread's last steps are left
  // The session's buffers and thread arena may hold what its calls used; give it back once
  // the session is really gone, not before its buffers are freed.
  connect(session, &QObject::destroyed, this, [] { malloc_trim(0); });
  session->deleteLater();
  emit objectReleased();
  if (sessions_.isEmpty()) emit lastObjectReleased();
}

void ObjectService::Stop(int waitMs) {
  if (stopped_) return;
  stopped_ = true;
  server_->close();
  // Sessions first: one that the refused hand-over wakes then ends without answering.
  const QList<ObjectSession*> sessions = std::exchange(sessions_, {});
  waiting_.clear();
  for (ObjectSession* session : sessions) {
    session->disconnect(this);
    session->RequestEnd();
  }
  handover_->Close();
  const QDeadlineTimer deadline(waitMs);
  for (ObjectSession* session : sessions) {
    if (session->wait(deadline)) {
      delete session;
    } else {
      // Busy in a statement: it ends on its own and is deleted then.
      session->setParent(nullptr);
      connect(session, &QThread::finished, session, &QObject::deleteLater);
      if (session->isFinished()) {
        session->wait();
        delete session;
      }
    }
  }
}

}  // namespace kovo::object
