/*
 * Implements the object-service client: a blocking QTcpSocket carrying JSON-RPC, one compact
 * object per line. Connect opens the socket and sends the token through Exchange. A refused token
 * leaves the socket aborted, so Call then throws at once. Each request takes the next id from
 * nextId_, and Exchange reads lines through ReadLine until one answers that id, within one
 * deadline. The typed wrappers pass their arguments as a params array and turn the result into
 * text, numbers or a DataPacket.
 */
#include "server/object/client/object_client.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>

#include "platform/registry.h"
#include "server/object/client/service_token.h"

namespace kovo::object {

// A missing name or type becomes empty text and a missing size becomes 0. A row that is not an
// array becomes an empty row. Any non-null value that is not a JSON string becomes an empty
// QString, the default of toString.
DataPacket DataPacket::FromJson(const QJsonValue& packet) {
  const QJsonObject object = packet.toObject();
  if (!packet.isObject() || !object.value("fields").isArray() || !object.value("rows").isArray()) {
    throw ObjectConnectionError("the answer is not a data packet");
  }
  DataPacket result;
  for (const QJsonValue& field : object.value("fields").toArray()) {
    const QJsonObject description = field.toObject();
    result.fields.push_back({description.value("name").toString(),
                             description.value("type").toString(),
                             description.value("size").toInt()});
  }
  for (const QJsonValue& row : object.value("rows").toArray()) {
    std::vector<std::optional<QString>> values;
    for (const QJsonValue& value : row.toArray()) {
      if (value.isNull()) {
        values.emplace_back();
      } else {
        values.emplace_back(value.toString());
      }
    }
    result.rows.push_back(std::move(values));
  }
  return result;
}

bool ObjectClient::Connect(const QString& host, quint16 port) {
  // Closing first means no unread line from an earlier connection can be paired with this one's
  // requests.
  Disconnect();
  error_.clear();
  refused_ = false;
  socket_.connectToHost(host, port);
  if (!socket_.waitForConnected(timeoutMs_)) {
    socket_.abort();
    return false;
  }
  // The registration file's token is read on each Connect when none was set.
  const QString token = token_.isEmpty() ? RegisteredToken(registryPath()) : token_;
  const qint64 id = nextId_++;
  try {
    // Only a result of exactly true accepts the connection; any other result falls through to the
    // abort.
    if (Exchange(AuthenticationRequest(token, id), id) == QJsonValue(true)) return true;
    error_ = "the object service did not take the token";
  } catch (const ObjectCallError& error) {
    error_ = "the object service refused the connection: " + QString::fromUtf8(error.what());
    // refused() is set only for the not-authenticated code, not for other errors or a lost answer.
    refused_ = error.code() == kNotAuthenticated;
  } catch (const ObjectConnectionError& error) {
    error_ = "no answer to the token: " + QString::fromUtf8(error.what());
  }
  socket_.abort();
  return false;
}

void ObjectClient::Disconnect() {
  if (socket_.state() == QAbstractSocket::ConnectedState) {
    socket_.disconnectFromHost();
    // Waits up to 1000 ms for a clean close. The abort then drops whatever is left and also resets
    // a socket that never connected.
    if (socket_.state() != QAbstractSocket::UnconnectedState) socket_.waitForDisconnected(1000);
  }
  socket_.abort();
}

QByteArray ObjectClient::ReadLine(const QDeadlineTimer& deadline) {
  // A whole line already buffered is returned even after the peer has closed, since canReadLine is
  // checked before the state.
  while (!socket_.canReadLine()) {
    if (socket_.state() != QAbstractSocket::ConnectedState) {
      throw ObjectConnectionError("the connection to the object service was closed");
    }
    if (deadline.hasExpired()) {
      socket_.abort();
      throw ObjectConnectionError("no answer from the object service in time");
    }
    // The wait is bounded by the time left. A wakeup without a full line loops back and checks
    // again.
    socket_.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
  }
  return socket_.readLine();
}

QJsonValue ObjectClient::Call(const QString& method, const QJsonArray& params) {
  if (!connected()) throw ObjectConnectionError("not connected to the object service");
  const qint64 id = nextId_++;
  QByteArray request =
      QJsonDocument(
          QJsonObject{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}})
          .toJson(QJsonDocument::Compact);
  // The line feed ends the request for the service, which reads by lines.
  request.append('\n');
  return Exchange(request, id);
}

QJsonValue ObjectClient::Exchange(const QByteArray& request, qint64 id) {
  socket_.write(request);

  // The timeout runs from the write, once per exchange, however many foreign lines arrive.
  const QDeadlineTimer deadline(timeoutMs_);
  for (;;) {
    const QByteArray line = ReadLine(deadline);
    const QJsonObject answer = QJsonDocument::fromJson(line).object();
    // An error without an id answers what the service could not read: the request waiting.
    const bool ours = answer.value("id").toInteger(-1) == id ||
                      (answer.value("id").isNull() && answer.contains("error"));
    if (!ours) continue;
    if (answer.contains("error")) {
      const QJsonObject error = answer.value("error").toObject();
      throw ObjectCallError(error.value("code").toInt(), error.value("message").toString());
    }
    return answer.value("result");
  }
}

int ObjectClient::IntegerResult(const QJsonValue& value) {
  if (!value.isDouble()) throw ObjectConnectionError("the answer is not a number");
  // toInt gives 0 for a number that is not whole or does not fit in int, for example 2.5.
  return value.toInt();
}

DataPacket ObjectClient::cms_select1(const QString& ssql) {
  return DataPacket::FromJson(Call("cms_select1", {ssql}));
}

// The result is dropped; a failed statement still throws ObjectCallError through Call.
void ObjectClient::cms_insert1(const QString& ssql) { Call("cms_insert1", {ssql}); }

QString ObjectClient::cms_time() { return Call("cms_time").toString(); }

int ObjectClient::cms_senddesc(const QString& upcode, const QString& userid, const QString& SrtNo,
                               const QString& EndNo, const QString& time) {
  return IntegerResult(Call("cms_senddesc", {upcode, userid, SrtNo, EndNo, time}));
}

void ObjectClient::cms_insert2(const QString& ssql) { Call("cms_insert2", {ssql}); }

int ObjectClient::Max_seqno(int rangeseqno) {
  return IntegerResult(Call("Max_seqno", {rangeseqno}));
}

DataPacket ObjectClient::cms_select2(const QString& ssql) {
  return DataPacket::FromJson(Call("cms_select2", {ssql}));
}

QString ObjectClient::Get_BankState(const QString& Bankid, const QString& Firmid, int flag) {
  return Call("Get_BankState", {Bankid, Firmid, flag}).toString();
}

QString ObjectClient::Get_Comm_Msg(int flag) { return Call("Get_Comm_Msg", {flag}).toString(); }

QStringList ObjectClient::AS_GetProviderNames() {
  QStringList names;
  // A result that is not an array gives an empty list.
  for (const QJsonValue& name : Call("AS_GetProviderNames").toArray()) {
    names.append(name.toString());
  }
  return names;
}

DataPacket ObjectClient::AS_GetRecords(const QString& provider, const QString& statement) {
  return DataPacket::FromJson(Call("AS_GetRecords", {provider, statement}));
}

}  // namespace kovo::object
