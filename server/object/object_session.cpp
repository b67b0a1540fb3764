#include "server/object/object_session.h"

#include <unistd.h>
#include <QTcpSocket>
#include <algorithm>

#include "platform/db.h"
#include "server/object/json_rpc.h"
#include "server/object/kvserver.h"

namespace kovo::object {

ObjectSession::ObjectSession(qintptr socketDescriptor, std::shared_ptr<MainThreadHandover> handover,
                             QObject* parent)
    : QThread(parent), socketDescriptor_(socketDescriptor), handover_(std::move(handover)) {}

void ObjectSession::RequestEnd() {
  endRequested_ = true;
  quit();
}

void ObjectSession::run() {
  db::ThreadScope databaseThread;
  QTcpSocket socket;
  if (!socket.setSocketDescriptor(socketDescriptor_)) {
    ::close(static_cast<int>(socketDescriptor_));
    return;
  }

  TKVSERVER object(handover_);
  object.RemoteDataModuleCreate();
  JsonRpcEndpoint endpoint(object);

  bool closing = false;
  const auto close = [&] {
    closing = true;
    buffer_.clear();
    socket.disconnectFromHost();  // answers already written still go out
    if (socket.state() == QAbstractSocket::UnconnectedState) quit();
  };
  connect(&socket, &QTcpSocket::readyRead, &socket, [&] {
    if (closing) {
      socket.readAll();
      return;
    }
    buffer_.append(socket.readAll());
    if (!AnswerLines(socket, endpoint)) close();
  });
  connect(&socket, &QTcpSocket::disconnected, &socket, [this] { quit(); });
  if (!endRequested_ && socket.state() == QAbstractSocket::ConnectedState) exec();
  socket.abort();
}

bool ObjectSession::AnswerLines(QTcpSocket& socket, JsonRpcEndpoint& endpoint) {
  qsizetype start = 0;
  bool keep = true;
  while (keep) {
    const qsizetype end = buffer_.indexOf('\n', std::max(start, scanned_));
    if (end < 0) {
      scanned_ = buffer_.size();
      keep = buffer_.size() - start <= kMaxLineBytes;
      break;
    }
    if (end - start > kMaxLineBytes) {
      keep = false;
      break;
    }
    qsizetype length = end - start;
    if (length > 0 && buffer_.at(end - 1) == '\r') --length;
    QByteArray answer = endpoint.Answer(buffer_.sliced(start, length));
    start = end + 1;
    if (endRequested_) {
      keep = false;
      break;
    }
    // A client that left mid-call gets no answer; the session ends on its disconnect.
    if (!answer.isEmpty() && socket.state() == QAbstractSocket::ConnectedState) {
      answer.append('\n');
      socket.write(answer);
      socket.flush();
    }
  }
  buffer_.remove(0, start);
  scanned_ = std::max<qsizetype>(0, scanned_ - start);
  return keep;
}

}  // namespace kovo::object
