#pragma once
// A client of the object service: one connection, synchronous calls with a timeout. Texts are
// QString (they cross the wire as UTF-8). Use an object on one thread; it needs no event loop.
// Connect() authenticates with the service's token (service_token.h): the one set, else the one
// the registration file (registryPath()) holds.

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QTcpSocket>
#include <optional>
#include <stdexcept>
#include <vector>

namespace kovo::object {

// The server answered the call with an error: code is the JSON-RPC error code (-32000 for a
// failed statement, -32602 for wrong parameters, ...), what() its message.
class ObjectCallError : public std::runtime_error {
 public:
  ObjectCallError(int code, const QString& message)
      : std::runtime_error(message.toStdString()), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

// No answer: not connected, the connection broke, or the timeout ran out (the connection is
// then closed, so a late answer cannot be taken for the next call's).
class ObjectConnectionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The rows of a select: values as text, NULL as nothing.
struct DataPacket {
  struct Field {
    QString name;
    QString type;
    int size = 0;
  };
  std::vector<Field> fields;
  std::vector<std::vector<std::optional<QString>>> rows;

  // Throws ObjectConnectionError when `packet` is not a data packet.
  static DataPacket FromJson(const QJsonValue& packet);
};

class ObjectClient {
 public:
  explicit ObjectClient(int timeoutMs = 30000) : timeoutMs_(timeoutMs) {}

  // False (with errorString()) when the connection cannot be made within the timeout, or the
  // service does not take the token (then also refused()).
  bool Connect(const QString& host, quint16 port);
  void Disconnect();
  bool connected() const { return socket_.state() == QAbstractSocket::ConnectedState; }
  QString errorString() const { return error_.isEmpty() ? socket_.errorString() : error_; }
  bool refused() const { return refused_; }
  void setTimeout(int timeoutMs) { timeoutMs_ = timeoutMs; }
  // The token for later connections; empty: the registration file's.
  void setToken(const QString& token) { token_ = token; }

  // One call; its result. Throws ObjectCallError or ObjectConnectionError.
  QJsonValue Call(const QString& method, const QJsonArray& params = {});

  DataPacket cms_select1(const QString& ssql);
  void cms_insert1(const QString& ssql);
  QString cms_time();
  int cms_senddesc(const QString& upcode, const QString& userid, const QString& SrtNo,
                   const QString& EndNo, const QString& time);
  void cms_insert2(const QString& ssql);
  int Max_seqno(int rangeseqno);
  DataPacket cms_select2(const QString& ssql);
  QString Get_BankState(const QString& Bankid, const QString& Firmid, int flag);
  QString Get_Comm_Msg(int flag);
  QStringList AS_GetProviderNames();
  DataPacket AS_GetRecords(const QString& provider, const QString& statement);

 private:
  QByteArray ReadLine(const QDeadlineTimer& deadline);
  // Writes a request and waits for the answer with its id: its result, or ObjectCallError.
  QJsonValue Exchange(const QByteArray& request, qint64 id);
  int IntegerResult(const QJsonValue& value);

  QTcpSocket socket_;
  int timeoutMs_;
  qint64 nextId_ = 1;
  QString token_;
  QString error_;
  bool refused_ = false;
};

}  // namespace kovo::object
