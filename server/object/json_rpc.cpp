/*
 * Answers JSON-RPC 2.0 lines for the TKVSERVER object. Each line is checked against the batch
 * bound, parsed, and answered entry by entry through AnswerTo. AnswerTo streams the rows of select
 * calls straight into the sink and sends every other call through AnswerRequest and Call to the
 * Methods table. Failures become JSON-RPC error answers, and notifications get no answer. Output
 * goes to a TextSink in pieces; a false from the sink stops the work and is passed back up to the
 * caller.
 */
#include "server/object/json_rpc.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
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

QJsonValue TextValue(const std::string& cp949) { return text::toQString(cp949); }

using Select = std::function<db::Result(TKVSERVER&, const QJsonArray&)>;

struct Method {
  const char* name;
  // The count is exact: Call rejects any other number of params, and the streaming path only takes
  // calls that match it.
  int parameterCount;
  std::function<QJsonValue(TKVSERVER&, const QJsonArray&)> call;
  Select select;  // set for the calls that answer with rows: they can be streamed
};

// The call built here reads every row into a QJsonObject. The same select is kept alongside it so
// that AnswerTo can stream the rows instead when the request allows.
Method SelectMethod(const char* name, int parameterCount, Select select) {
  return Method{name, parameterCount,
                [select](TKVSERVER& o, const QJsonArray& p) {
                  db::Result rows = select(o, p);
                  return QJsonValue(DataPacketJson(rows));
                },
                select};
}

const std::vector<Method>& Methods() {
  // The table is built once, on first use. Its order matters only when two names match the same
  // request; see FindMethod.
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
         // This is a static member, so the object reference goes unused.
         for (const std::string& name : TKVSERVER::AS_GetProviderNames()) {
           names.append(QString::fromStdString(name));
         }
         return QJsonValue(names);
       },
       {}},
      SelectMethod("AS_GetRecords", 2,
                   [](TKVSERVER& o, const QJsonArray& p) {
                     // The provider is converted in its own statement so that the two conversions
                     // run in a fixed order before the call.
                     const std::string provider = ParameterText(p[0]);
                     return o.AS_GetRecords(provider, ParameterText(p[1]));
                   }),
  };
  return methods;
}

const Method* FindMethod(const QString& name) {
  const Method* method = nullptr;
  for (const Method& candidate : Methods()) {
    // Names match regardless of case, and the loop does not stop at the first match, so the last
    // matching entry wins.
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
    // A failure to convert parameters becomes kInvalidParams. Any other std::exception becomes
    // kCallFailed, with its message passed through text::toQString.
    throw RpcError{rpc::kInvalidParams, QString("Invalid params: ") + error.what()};
  } catch (const std::exception& error) {
    throw RpcError{rpc::kCallFailed, text::toQString(error.what())};
  }
}

QByteArray Compact(const QJsonObject& object) {
  return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

bool WriteText(const TextSink& write, QByteArray text, std::string_view end) {
  // The end marker goes into the same write as the text, so a line feed is never sent on its own.
  text.append(end.data(), static_cast<qsizetype>(end.size()));
  return write(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
}

// The entries of a batch line, counted without parsing it and only as far as one past `limit`
// (a line that is no array counts 1): a line of millions of tiny entries is refused before the
// parser holds them all.
qsizetype BatchEntries(const QByteArray& line, qsizetype limit) {
  qsizetype at = 0;
  while (at < line.size() && QByteArrayView(" \t\r\n").contains(line.at(at))) ++at;
  // Leading whitespace is skipped. Any line that does not start with '[' counts as one entry,
  // whether or not it is valid JSON.
  if (at == line.size() || line.at(at) != '[') return 1;
  qsizetype entries = 1;
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  // Only commas at depth 1 separate entries; commas inside strings are skipped, and an escaped
  // quote does not end a string. Example: [{"a":[1,2]},"x,y",3] has one comma at depth 3, one
  // inside a string and two at depth 1, giving 3 entries.
  for (; at < line.size() && entries <= limit; ++at) {
    const char c = line.at(at);
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      ++depth;
    } else if (c == ']' || c == '}') {
      --depth;
    } else if (c == ',' && depth == 1) {
      ++entries;
    }
  }
  return entries;
}

// Whether a line the parser refused is JSON all the same: a number, text, true, false or null,
// which Qt does not take as a document.
bool IsJsonScalar(const QByteArray& line) {
  QJsonParseError error;
  // Example: "42" becomes "[42]" and parses as one element, so it counts as a scalar. "1,2" parses
  // as two elements and stays a parse error.
  const QJsonDocument wrapped = QJsonDocument::fromJson('[' + line + ']', &error);
  return error.error == QJsonParseError::NoError && wrapped.array().size() == 1;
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
    // While the answer is being held, each write succeeds until the buffer reaches kHeldBytes; at
    // that point everything held goes out at once.
    return held_.size() < kHeldBytes || Flush();
  }
  bool Flush() {
    started_ = true;
    // When nothing is held there is nothing to write. The buffer is then replaced to release its
    // memory, and all later pieces pass straight through.
    const bool written = held_.empty() || write_(held_);
    held_ = std::string();
    return written;
  }
  bool started() const { return started_; }

 private:
  // This is a reference, so the sink given to the constructor must outlive this object.
  const TextSink& write_;
  std::string held_;
  bool started_ = false;
};

// The error answer of a request that is not a well-formed call, if it is not.
std::optional<QJsonObject> RequestError(const QJsonObject& request) {
  const bool notification = !request.contains("id");
  const QJsonValue id = request.value("id");
  // A present id must be a string, a number or null. Any other id cannot be echoed back, so the
  // answer uses null.
  if (!notification && !id.isString() && !id.isDouble() && !id.isNull()) {
    return ErrorAnswer(QJsonValue::Null, rpc::kInvalidRequest, "Invalid Request: bad id");
  }
  const QJsonValue params = request.value("params");
  // jsonrpc must be exactly the string "2.0", method must be a string, and params must be absent,
  // an array or an object.
  if (request.value("jsonrpc") != QJsonValue("2.0") || !request.value("method").isString() ||
      !(params.isUndefined() || params.isArray() || params.isObject())) {
    // A request without an id is still answered here, with id null, so the client sees why.
    return ErrorAnswer(notification ? QJsonValue(QJsonValue::Null) : id, rpc::kInvalidRequest,
                       "Invalid Request");
  }
  return std::nullopt;
}

// The answer of a select, followed by `end`, written as its rows come.
bool StreamRows(TKVSERVER& object, const Method& method, const QJsonObject& request,
                const TextSink& write, std::string_view end) {
  const QJsonValue id = request.value("id");
  db::Result rows;
  try {
    // A failure of the query itself happens before anything is written, so it gets an ordinary
    // error answer.
    rows = Translated([&] { return method.select(object, request.value("params").toArray()); });
  } catch (const RpcError& error) {
    return WriteText(write, Compact(ErrorAnswer(id, error.code, error.message)), end);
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
    // When the failure comes within the first kHeldBytes, the held frame and rows are dropped
    // along with `held`, and a complete error answer is written in their place.
    return WriteText(
        write, Compact(ErrorAnswer(id, rpc::kCallFailed, text::toQString(error.what()))), end);
  }
  // The closing brace and `end` go through HeldSink as well, and Flush sends any small answer that
  // never reached kHeldBytes.
  const std::string close = "}" + std::string(end);
  return held.Write(close) && held.Flush();
}

// A select sent as a notification runs, and its rows are read and dropped, never held.
void DropRows(TKVSERVER& object, const Method& method, const QJsonObject& request) {
  try {
    db::Result rows = method.select(object, request.value("params").toArray());
    // A sink that accepts every piece makes WriteDataPacket read and discard each row.
    WriteDataPacket(rows, [](std::string_view) { return true; });
  } catch (const std::exception&) {
    // A notification's failure is nobody's to hear.
  }
}

}  // namespace

QJsonObject ErrorAnswer(const QJsonValue& id, int code, const QString& message) {
  return QJsonObject{
      {"jsonrpc", "2.0"}, {"id", id}, {"error", QJsonObject{{"code", code}, {"message", message}}}};
}

QJsonValue AnswerId(const QJsonValue& id) {
  // This is for echoing an id from a request that has not been checked yet: anything other than a
  // string, a number or null becomes null.
  return id.isString() || id.isDouble() || id.isNull() ? id : QJsonValue(QJsonValue::Null);
}

QByteArray JsonRpcEndpoint::Answer(const QByteArray& line) {
  QByteArray answer;
  Answer(line, [&answer](std::string_view piece) {
    answer.append(piece.data(), static_cast<qsizetype>(piece.size()));
    return true;
  });
  // At most one trailing line feed is removed, leaving bare JSON; a notification leaves the answer
  // empty.
  if (answer.endsWith('\n')) answer.chop(1);
  return answer;
}

bool JsonRpcEndpoint::Answer(const QByteArray& line, const TextSink& write) {
  // A blank line is not a request and gets no answer; the method returns true because no write
  // failed.
  if (line.trimmed().isEmpty()) return true;
  // The batch bound is checked on the raw text before parsing, so an oversized batch is never
  // built in memory. Its error answer carries id null.
  if (BatchEntries(line, limits_.entries) > limits_.entries) {
    return WriteText(write,
                     Compact(ErrorAnswer(QJsonValue::Null, rpc::kInvalidRequest,
                                         QString("Invalid Request: a batch holds at most %1 "
                                                 "requests")
                                             .arg(limits_.entries))),
                     "\n");
  }
  QJsonParseError parseError;
  const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
  if (parseError.error != QJsonParseError::NoError) {
    // Qt rejects a top-level scalar, so it would otherwise look like a parse error. Checking
    // separately makes valid JSON such as 42 an invalid request instead.
    if (IsJsonScalar(line)) {
      return WriteText(write,
                       Compact(ErrorAnswer(QJsonValue::Null, rpc::kInvalidRequest,
                                           "Invalid Request: not an object")),
                       "\n");
    }
    return WriteText(write,
                     Compact(ErrorAnswer(QJsonValue::Null, rpc::kParseError,
                                         "Parse error: " + parseError.errorString())),
                     "\n");
  }
  if (document.isArray()) return AnswerBatch(document.array(), write);
  // A successfully parsed document is either an array or an object, so object() here is the whole
  // request.
  return AnswerTo(document.object(), write, "\n");
}

bool JsonRpcEndpoint::AnswerBatch(const QJsonArray& batch, const TextSink& write) {
  if (batch.isEmpty()) {
    return WriteText(write,
                     Compact(ErrorAnswer(QJsonValue::Null, rpc::kInvalidRequest,
                                         "Invalid Request: empty batch")),
                     "\n");
  }
  // Each answer goes out as it is made, after "[" or ",", as a single call's would.
  std::size_t answerBytes = 0;
  bool opened = false;
  bool answerStarted = false;
  // A separator is written only when an entry's answer actually begins, so notifications that
  // answer nothing leave no empty slot and no stray comma.
  const TextSink entry = [&](std::string_view piece) {
    if (!answerStarted) {
      answerStarted = true;
      ++answerBytes;
      if (!write(std::exchange(opened, true) ? "," : "[")) return false;
    }
    answerBytes += piece.size();
    return write(piece);
  };
  for (const QJsonValue& request : batch) {
    answerStarted = false;
    // The bound is checked before each entry, so a single entry can push the total well past it,
    // and only the entries after it are refused. Example: with a bound of 1000 and 900 bytes
    // written, the next entry still runs even if its answer is 5000 bytes.
    if (answerBytes < limits_.answerBytes) {
      if (!AnswerTo(request, entry, {})) return false;
      continue;
    }
    // Past the bound: the request is not run; a notification hears nothing of it.
    const QJsonObject object = request.toObject();
    // Entries that are not objects count as requests here and get a kBatchAnswerFull error with id
    // null.
    if (request.isObject() && !object.contains("id")) continue;
    if (!WriteText(
            entry,
            Compact(ErrorAnswer(
                AnswerId(object.value("id")), rpc::kBatchAnswerFull,
                QString("the batch's answer is past %1 bytes; not run").arg(limits_.answerBytes))),
            {})) {
      return false;
    }
  }
  // A batch made only of notifications writes nothing at all, not even brackets.
  return !opened || write("]\n");
}

bool JsonRpcEndpoint::AnswerTo(const QJsonValue& requestValue, const TextSink& write,
                               std::string_view end) {
  const QJsonObject request = requestValue.toObject();
  // Only a well-formed request can take the streaming path; malformed ones fall through to
  // AnswerRequest for their error answer.
  if (requestValue.isObject() && !RequestError(request)) {
    const Method* method = FindMethod(request.value("method").toString());
    const QJsonValue params = request.value("params");
    // Params given by name or with the wrong count take the slow path so that Call reports the
    // error. Absent params count as an empty array, which no select accepts.
    if (method != nullptr && method->select && !params.isObject() &&
        params.toArray().size() == method->parameterCount) {
      if (request.contains("id")) return StreamRows(object_, *method, request, write, end);
      DropRows(object_, *method, request);
      return true;
    }
  }
  const QJsonValue answer = AnswerRequest(requestValue);
  // Undefined marks a notification: nothing is written, and the answer counts as done.
  if (answer.isUndefined()) return true;
  return WriteText(write, Compact(answer.toObject()), end);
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
    result = Call(request.value("method").toString(), params);
  } catch (const RpcError& error) {
    // A failing notification stays silent, just as a successful one does.
    if (notification) return QJsonValue::Undefined;
    return ErrorAnswer(id, error.code, error.message);
  }
  if (notification) return QJsonValue::Undefined;
  return QJsonObject{{"jsonrpc", "2.0"}, {"id", id}, {"result", result}};
}

QJsonValue JsonRpcEndpoint::Call(const QString& name, const QJsonValue& byPosition) {
  const Method* method = FindMethod(name);
  // The method is looked up before the params are checked, so an unknown name is reported even
  // when the params are also wrong.
  if (method == nullptr) throw RpcError{rpc::kMethodNotFound, "Method not found: " + name};
  if (byPosition.isObject()) {
    throw RpcError{rpc::kInvalidParams, "Invalid params: give " + QLatin1String(method->name) +
                                            "'s params as an array, in the interface's order"};
  }
  const QJsonArray params = byPosition.toArray();
  // Example: cms_senddesc given three params fails with "Invalid params: cms_senddesc expects 5,
  // got 3".
  if (params.size() != method->parameterCount) {
    throw RpcError{rpc::kInvalidParams, QString("Invalid params: %1 expects %2, got %3")
                                            .arg(QLatin1String(method->name))
                                            .arg(method->parameterCount)
                                            .arg(params.size())};
  }
  return Translated([&] { return method->call(object_, params); });
}

}  // namespace kovo::object
