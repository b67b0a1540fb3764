#pragma once
// JSON-RPC 2.0 over one object: one request line in, one answer line out.
//
//   {"jsonrpc":"2.0","id":1,"method":"Max_seqno","params":[10]}
//   {"jsonrpc":"2.0","id":1,"result":0}
//   {"jsonrpc":"2.0","id":1,"error":{"code":-32000,"message":"..."}}
//
// Method names match without regard to letter case, as automation names do; params is an array
// in the interface's order (absent or [] for none); params by name are refused. A batch (an array
// of requests) is answered with an array, its selects streamed as single calls are; a batch holds
// at most BatchLimits::entries requests, and once its answer has passed BatchLimits::answerBytes
// the requests left are answered with an error instead of running. A request without an id is a
// notification: it runs and gets no answer.

#include <QByteArray>
#include <QJsonValue>
#include <cstddef>
#include <string_view>

#include "server/object/data_packet.h"
#include "server/object/kvserver.h"

namespace kovo::object {

namespace rpc {
inline constexpr int kParseError = -32700;
inline constexpr int kInvalidRequest = -32600;
inline constexpr int kMethodNotFound = -32601;
inline constexpr int kInvalidParams = -32602;
inline constexpr int kCallFailed = -32000;       // the object's own error: a statement failed, ...
inline constexpr int kServiceBusy = -32001;      // the service serves as many clients as it may
inline constexpr int kBatchAnswerFull = -32002;  // a batch's answer is past its bound: not run
}  // namespace rpc

// The error answer to the request whose id is `id`.
QJsonObject ErrorAnswer(const QJsonValue& id, int code, const QString& message);
// The id an answer gives back: `id` when it is a string, a number or null, else null.
QJsonValue AnswerId(const QJsonValue& id);

// What one batch may hold and answer. The answer is bounded so that a short batch line cannot
// make an answer without end; the requests past the bound are not run.
struct BatchLimits {
  qsizetype entries = 1024;
  std::size_t answerBytes = 16 * 1024 * 1024;
};

class JsonRpcEndpoint {
 public:
  explicit JsonRpcEndpoint(TKVSERVER& object, BatchLimits limits = {})
      : object_(object), limits_(limits) {}

  // The answer to one line (compact UTF-8 JSON, no line feed), or empty when nothing is to be
  // answered (notifications only, or a blank line).
  QByteArray Answer(const QByteArray& line);
  // The same answer with its line feed, handed to `write` in pieces as it is made: the rows of a
  // select go out as the database sends them. False when the connection is to be closed: a piece
  // was refused, or a select failed after part of its answer had gone out.
  bool Answer(const QByteArray& line, const TextSink& write);

 private:
  // The answer object, or Undefined for a notification.
  QJsonValue AnswerRequest(const QJsonValue& request);
  QJsonValue Call(const QString& method, const QJsonValue& params);
  // Writes the answer to one request followed by `end`; nothing for a notification. False when
  // the connection is to be closed.
  bool AnswerTo(const QJsonValue& request, const TextSink& write, std::string_view end);
  bool AnswerBatch(const QJsonArray& batch, const TextSink& write);

  TKVSERVER& object_;
  BatchLimits limits_;
};

}  // namespace kovo::object
