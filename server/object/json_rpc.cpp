#include "server/object/json_rpc.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <optional>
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

using Select = std::function<db::Result(TKVSERVER&, const QJsonArray&)>;

struct Method {
  const char* name;
  int parameterCount;
  std::function<QJsonValue(TKVSERVER&, const QJsonArray&)> call;
  Select select;  // set for the calls that answer with rows: they can be streamed
};

Method SelectMethod(const char* name, int parameterCount, Select select) {
  return Method{name, parameterCount,
                [select](TKVSERVER& o, const QJsonArray& p) {
                  db::Result rows = select(o, p);
                  return QJsonValue(DataPacketJson(rows));
                },
                select};
}

const std::vector<Method>& Methods() {
  static const std::vector<Method> methods = {
      SelectMethod(
          "cms_select1", 1,
          [](TKVSERVER& o, const QJsonArray& p) { return o.cms_select1(ParameterText(p[0])); }),
      {"cms_insert1",
       1,
       [](TKVSERVER& o, const QJsonArray& p) {
         o.cms_insert1(ParameterText(p[0]));
         return QJsonValue(QJsonValue::Null);
       },
       {}},
      {"cms_time", 0, [](TKVSERVER& o, const QJsonArray&) { return TextValue(o.cms_time()); }, {}},
      {"cms_senddesc",
       5,
       [](TKVSERVER& o, const QJsonArray& p) {
         return QJsonValue(o.cms_senddesc(ParameterText(p[0]), ParameterText(p[1]),
                                          ParameterText(p[2]), ParameterText(p[3]),
                                          ParameterText(p[4])));
       },
       {}},
      {"cms_insert2",
       1,
       [](TKVSERVER& o, const QJsonArray& p) {
         o.cms_insert2(ParameterText(p[0]));
         return QJsonValue(QJsonValue::Null);
       },
       {}},
      {"Max_seqno",
       1,
       [](TKVSERVER& o, const QJsonArray& p) {
         return QJsonValue(o.Max_seqno(ParameterInteger(p[0])));
       },
       {}},
      SelectMethod(
          "cms_select2", 1,
          [](TKVSERVER& o, const QJsonArray& p) { return o.cms_select2(ParameterText(p[0])); }),
      {"Get_BankState",
       3,
       [](TKVSERVER& o, const QJsonArray& p) {
         // Convert every parameter before any work runs.
         const std::string bank = ParameterText(p[0]);
         const std::string firm = ParameterText(p[1]);
         return TextValue(o.Get_BankState(bank, firm, ParameterInteger(p[2])));
       },
       {}},
      {"Get_Comm_Msg",
       1,
       [](TKVSERVER& o, const QJsonArray& p) {
         return TextValue(o.Get_Comm_Msg(ParameterInteger(p[0])));
       },
       {}},
      {"AS_GetProviderNames",
       0,
       [](TKVSERVER&, const QJsonArray&) {
         QJsonArray names;
         for (const std::string& name : TKVSERVER::AS_GetProviderNames()) {
           names.append(QString::fromStdString(name));
         }
         return QJsonValue(names);
       },
       {}},
      SelectMethod("AS_GetRecords", 2,
                   [](TKVSERVER& o, const QJsonArray& p) {
                     const std::string provider = ParameterText(p[0]);
                     return o.AS_GetRecords(provider, ParameterText(p[1]));
                   }),
  };
  return methods;
}

const Method* FindMethod(const QString& name) {
  const Method* method = nullptr;
  for (const Method& candidate : Methods()) {
    if (name.compare(QLatin1String(candidate.name), Qt::CaseInsensitive) == 0) {
      method = &candidate;
    }
  }
  return method;
}

// Runs `work`, its failures as the answer's error.
template <typename Work>
auto Translated(Work work) {
  try {
    return work();
  } catch (const WrongParameters& error) {
    throw RpcError{rpc::kInvalidParams, QString("Invalid params: ") + error.what()};
  } catch (const std::exception& error) {
    throw RpcError{rpc::kCallFailed, text::toQString(error.what())};
  }
}

QByteArray Compact(const QJsonObject& object) {
  return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

bool WriteLine(const TextSink& write, QByteArray line) {
  line.append('\n');
  return write(std::string_view(line.constData(), static_cast<std::size_t>(line.size())));
}

// Holds the first kHeldBytes of an answer before any goes out, so a select that fails within
// them is answered with its error as a whole; past them, pieces go out as they come.
class HeldSink {
 public:
  static constexpr std::size_t kHeldBytes = 1024 * 1024;

  explicit HeldSink(const TextSink& write) : write_(write) {}

  bool Write(std::string_view piece) {
    if (started_) return write_(piece);
    held_.append(piece);
    return held_.size() < kHeldBytes || Flush();
  }
  bool Flush() {
    started_ = true;
    const bool written = held_.empty() || write_(held_);
    held_ = std::string();
    return written;
  }
  bool started() const { return started_; }

 private:
  const TextSink& write_;
  std::string held_;
  bool started_ = false;
};

// The error answer of a request that is not a well-formed call, if it is not.
std::optional<QJsonObject> RequestError(const QJsonObject& request) {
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
  return std::nullopt;
}

bool StreamRows(TKVSERVER& object, const Method& method, const QJsonObject& request,
                const TextSink& write) {
  const QJsonValue id = request.value("id");
  db::Result rows;
  try {
    rows = Translated([&] { return method.select(object, request.value("params").toArray()); });
  } catch (const RpcError& error) {
    return WriteLine(write, Compact(ErrorAnswer(id, error.code, error.message)));
  }
  // The answer's frame is Qt's own text; the stand-in result "0}" is cut off for the rows.
  QByteArray frame = Compact(QJsonObject{{"jsonrpc", "2.0"}, {"id", id}, {"result", 0}});
  frame.chop(2);
  HeldSink held(write);
  const TextSink sink = [&held](std::string_view piece) { return held.Write(piece); };
  try {
    if (!held.Write(std::string_view(frame.constData(), static_cast<std::size_t>(frame.size()))) ||
        !WriteDataPacket(rows, sink)) {
      return false;
    }
  } catch (const std::exception& error) {
    // Once rows went out the answer cannot be taken back: the caller closes the connection.
    if (held.started()) return false;
    return WriteLine(write,
                     Compact(ErrorAnswer(id, rpc::kCallFailed, text::toQString(error.what()))));
  }
  return held.Write("}\n") && held.Flush();
}

}  // namespace

QByteArray JsonRpcEndpoint::Answer(const QByteArray& line) {
  QByteArray answer;
  Answer(line, [&answer](std::string_view piece) {
    answer.append(piece.data(), static_cast<qsizetype>(piece.size()));
    return true;
  });
  if (answer.endsWith('\n')) answer.chop(1);
  return answer;
}

bool JsonRpcEndpoint::Answer(const QByteArray& line, const TextSink& write) {
  if (line.trimmed().isEmpty()) return true;
  QJsonParseError parseError;
  const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
  if (parseError.error != QJsonParseError::NoError) {
    return WriteLine(write, Compact(ErrorAnswer(QJsonValue::Null, rpc::kParseError,
                                                "Parse error: " + parseError.errorString())));
  }
  if (document.isArray()) {
    const QJsonArray batch = document.array();
    if (batch.isEmpty()) {
      return WriteLine(write, Compact(ErrorAnswer(QJsonValue::Null, rpc::kInvalidRequest,
                                                  "Invalid Request: empty batch")));
    }
    QJsonArray answers;
    for (const QJsonValue& request : batch) {
      const QJsonValue answer = AnswerRequest(request);
      if (!answer.isUndefined()) answers.append(answer);
    }
    if (answers.isEmpty()) return true;
    return WriteLine(write, QJsonDocument(answers).toJson(QJsonDocument::Compact));
  }
  const QJsonObject request = document.object();
  if (!RequestError(request)) {
    const Method* method = FindMethod(request.value("method").toString());
    if (method != nullptr && method->select && request.contains("id") &&
        request.value("params").toArray().size() == method->parameterCount) {
      return StreamRows(object_, *method, request, write);
    }
  }
  const QJsonValue answer = AnswerRequest(request);
  if (answer.isUndefined()) return true;
  return WriteLine(write, Compact(answer.toObject()));
}

QJsonValue JsonRpcEndpoint::AnswerRequest(const QJsonValue& requestValue) {
  if (!requestValue.isObject()) {
    return ErrorAnswer(QJsonValue::Null, rpc::kInvalidRequest, "Invalid Request: not an object");
  }
  const QJsonObject request = requestValue.toObject();
  if (const std::optional<QJsonObject> error = RequestError(request)) return *error;
  const bool notification = !request.contains("id");
  const QJsonValue id = request.value("id");
  const QJsonValue params = request.value("params");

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
  const Method* method = FindMethod(name);
  if (method == nullptr) throw RpcError{rpc::kMethodNotFound, "Method not found: " + name};
  if (params.size() != method->parameterCount) {
    throw RpcError{rpc::kInvalidParams, QString("Invalid params: %1 expects %2, got %3")
                                            .arg(QLatin1String(method->name))
                                            .arg(method->parameterCount)
                                            .arg(params.size())};
  }
  return Translated([&] { return method->call(object_, params); });
}

}  // namespace kovo::object
