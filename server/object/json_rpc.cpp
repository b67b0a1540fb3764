#include "server/object/json_rpc.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/text.h"
#include "server/object/call_parameters.h"
#include "server/object/data_packet.h"

namespace kovo::object {
namespace {

// A JSON-RPC error raised while answering one request.
struct RpcError {
  int code;
  QString message;
};

QJsonObject ErrorAnswer(const QJsonValue& id, int code, const QString& message) {
  return QJsonObject{
      {"jsonrpc", "2.0"}, {"id", id}, {"error", QJsonObject{{"code", code}, {"message", message}}}};
}

QJsonValue TextValue(const std::string& cp949) { return text::toQString(cp949); }

struct Method {
  const char* name;
  int parameterCount;
  std::function<QJsonValue(TKVSERVER&, const QJsonArray&)> call;
};

const std::vector<Method>& Methods() {
  static const std::vector<Method> methods = {
      {"cms_select1", 1,
       [](TKVSERVER& o, const QJsonArray& p) {
         db::Result rows = o.cms_select1(ParameterText(p[0]));
         return QJsonValue(DataPacketJson(rows));
       }},
      {"cms_insert1", 1,
       [](TKVSERVER& o, const QJsonArray& p) {
         o.cms_insert1(ParameterText(p[0]));
         return QJsonValue(QJsonValue::Null);
       }},
      {"cms_time", 0, [](TKVSERVER& o, const QJsonArray&) { return TextValue(o.cms_time()); }},
      {"cms_senddesc", 5,
       [](TKVSERVER& o, const QJsonArray& p) {
         return QJsonValue(o.cms_senddesc(ParameterText(p[0]), ParameterText(p[1]),
                                          ParameterText(p[2]), ParameterText(p[3]),
                                          ParameterText(p[4])));
       }},
      {"cms_insert2", 1,
       [](TKVSERVER& o, const QJsonArray& p) {
         o.cms_insert2(ParameterText(p[0]));
         return QJsonValue(QJsonValue::Null);
       }},
      {"Max_seqno", 1,
       [](TKVSERVER& o, const QJsonArray& p) {
         return QJsonValue(o.Max_seqno(ParameterInteger(p[0])));
       }},
      {"cms_select2", 1,
       [](TKVSERVER& o, const QJsonArray& p) {
         db::Result rows = o.cms_select2(ParameterText(p[0]));
         return QJsonValue(DataPacketJson(rows));
       }},
      {"Get_BankState", 3,
       [](TKVSERVER& o, const QJsonArray& p) {
         // Convert every parameter before any work runs.
         const std::string bank = ParameterText(p[0]);
         const std::string firm = ParameterText(p[1]);
         return TextValue(o.Get_BankState(bank, firm, ParameterInteger(p[2])));
       }},
      {"Get_Comm_Msg", 1,
       [](TKVSERVER& o, const QJsonArray& p) {
         return TextValue(o.Get_Comm_Msg(ParameterInteger(p[0])));
       }},
      {"AS_GetProviderNames", 0,
       [](TKVSERVER&, const QJsonArray&) {
         QJsonArray names;
         for (const std::string& name : TKVSERVER::AS_GetProviderNames()) {
           names.append(QString::fromStdString(name));
         }
         return QJsonValue(names);
       }},
      {"AS_GetRecords", 2,
       [](TKVSERVER& o, const QJsonArray& p) {
         const std::string provider = ParameterText(p[0]);
         db::Result rows = o.AS_GetRecords(provider, ParameterText(p[1]));
         return QJsonValue(DataPacketJson(rows));
       }},
  };
  return methods;
}

}  // namespace

QByteArray JsonRpcEndpoint::Answer(const QByteArray& line) {
  if (line.trimmed().isEmpty()) return {};
  QJsonParseError parseError;
  const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
  if (parseError.error != QJsonParseError::NoError) {
    return QJsonDocument(ErrorAnswer(QJsonValue::Null, rpc::kParseError,
                                     "Parse error: " + parseError.errorString()))
        .toJson(QJsonDocument::Compact);
  }
  if (document.isArray()) {
    const QJsonArray batch = document.array();
    if (batch.isEmpty()) {
      return QJsonDocument(ErrorAnswer(QJsonValue::Null, rpc::kInvalidRequest,
                                       "Invalid Request: empty batch"))
          .toJson(QJsonDocument::Compact);
    }
    QJsonArray answers;
    for (const QJsonValue& request : batch) {
      const QJsonValue answer = AnswerRequest(request);
      if (!answer.isUndefined()) answers.append(answer);
    }
    if (answers.isEmpty()) return {};
    return QJsonDocument(answers).toJson(QJsonDocument::Compact);
  }
  const QJsonValue answer = AnswerRequest(document.object());
  if (answer.isUndefined()) return {};
  return QJsonDocument(answer.toObject()).toJson(QJsonDocument::Compact);
}

QJsonValue JsonRpcEndpoint::AnswerRequest(const QJsonValue& requestValue) {
  if (!requestValue.isObject()) {
    return ErrorAnswer(QJsonValue::Null, rpc::kInvalidRequest, "Invalid Request: not an object");
  }
  const QJsonObject request = requestValue.toObject();
  const bool notification = !request.contains("id");
  const QJsonValue id = request.value("id");
  if (!notification && !id.isString() && !id.isDouble() && !id.isNull()) {
    return ErrorAnswer(QJsonValue::Null, rpc::kInvalidRequest, "Invalid Request: bad id");
  }
  const QJsonValue params = request.value("params");
  if (request.value("jsonrpc") != QJsonValue("2.0") || !request.value("method").isString() ||
      !(params.isUndefined() || params.isArray())) {
    // A request without an id is still answered here, with id null, so the client sees why.
    return ErrorAnswer(notification ? QJsonValue(QJsonValue::Null) : id, rpc::kInvalidRequest,
                       "Invalid Request");
  }

  QJsonValue result;
  try {
    result = Call(request.value("method").toString(), params.toArray());
  } catch (const RpcError& error) {
    if (notification) return QJsonValue::Undefined;
    return ErrorAnswer(id, error.code, error.message);
  }
  if (notification) return QJsonValue::Undefined;
  return QJsonObject{{"jsonrpc", "2.0"}, {"id", id}, {"result", result}};
}

QJsonValue JsonRpcEndpoint::Call(const QString& name, const QJsonArray& params) {
  const Method* method = nullptr;
  for (const Method& candidate : Methods()) {
    if (name.compare(QLatin1String(candidate.name), Qt::CaseInsensitive) == 0) {
      method = &candidate;
    }
  }
  if (method == nullptr) throw RpcError{rpc::kMethodNotFound, "Method not found: " + name};
  if (params.size() != method->parameterCount) {
    throw RpcError{rpc::kInvalidParams, QString("Invalid params: %1 expects %2, got %3")
                                            .arg(QLatin1String(method->name))
                                            .arg(method->parameterCount)
                                            .arg(params.size())};
  }
  try {
    return method->call(object_, params);
  } catch (const WrongParameters& error) {
    throw RpcError{rpc::kInvalidParams, QString("Invalid params: ") + error.what()};
  } catch (const db::Error& error) {
    throw RpcError{rpc::kCallFailed, text::toQString(error.what())};
  } catch (const std::exception& error) {
    throw RpcError{rpc::kCallFailed, text::toQString(error.what())};
  }
}

}  // namespace kovo::object
