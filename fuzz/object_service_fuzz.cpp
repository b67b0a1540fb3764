// The object service as a client program may talk to it: request lines cut from pieces of any
// size, each line answered by the JSON-RPC endpoint over a real TKVSERVER, whose parameters are
// converted as the interface converts them. The database it would reach is a loopback port that
// refuses every connection, so a call that needs it fails as with the database down; the server's
// own state is a stand-in. Lines come out exactly as sent (CR LF or LF, none past the limit), and
// every answer is one line of JSON-RPC 2.0 that carries the request's id. Each line is also
// checked as a connection's first: answered the same way, and taken only with the token.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/null_log.h"
#include "fuzz/support/pieces.h"
#include "server/object/authentication.h"
#include "server/object/json_rpc.h"
#include "server/object/kvserver.h"
#include "server/object/main_thread_handover.h"
#include "server/object/main_thread_work.h"
#include "server/object/request_lines.h"

namespace kovo::fuzz {
namespace {

constexpr qsizetype kMaxLine = 2048;  // small, so that the limit is reached often
constexpr char kToken[] = "5eed";     // short, so that inputs can give it

// The server's own state as the object's calls find it.
class StandInWork final : public object::MainThreadWork {
 public:
  bool CreatSendData(const SendRequest& request) override { return !request.upcode.empty(); }
  std::optional<char> BankOpenState(const std::string& bank, const std::string&) override {
    if (bank == "20") return 'Y';
    return std::nullopt;
  }
  void OpenAllBanks() override {}
  void OpenBank(const std::string&, const std::string&) override {}
  std::string CommonNotice() override { return "NOTICE"; }
  std::string SmsId() override { return "SMSID"; }
};

// A loopback port that is bound and never listens: every connection to it is refused at once,
// and nothing else can take it while this process lives.
int RefusingPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    Fail("no loopback port for the refused database");
  }
  return ntohs(address.sin_port);
}

struct Service {
  Service() {
    // config.ini of a program folder of its own names the refusing port, so no call can reach a
    // database that happens to run on this machine.
    char folder[] = "/tmp/kovo-object-fuzz-XXXXXX";
    Check(::mkdtemp(folder) != nullptr, "no program folder");
    std::ofstream(std::string(folder) + "/config.ini")
        << "[DATABASE]\r\nHOST=127.0.0.1\r\nPORT=" << RefusingPort()
        << "\r\nNAME=fuzz\r\nUSER=fuzz\r\n";
    ::setenv("KOVOSERVER_HOME", folder, 1);
  }

  StandInWork work;
  NullLog log;
  std::shared_ptr<object::MainThreadHandover> handover =
      object::MainThreadHandover::Create(work, log);
  object::TKVSERVER kvserver{handover};
  object::JsonRpcEndpoint endpoint{kvserver};
};

void CheckAnswerObject(const QJsonValue& value, const QByteArray& answer) {
  Check(value.isObject(), "an answer is not an object", answer.toStdString());
  const QJsonObject object = value.toObject();
  Check(object.value("jsonrpc") == QJsonValue("2.0") && object.contains("id"),
        "an answer lacks jsonrpc 2.0 or its id", answer.toStdString());
  Check(object.contains("result") != object.contains("error"),
        "an answer holds neither or both of result and error", answer.toStdString());
  if (object.contains("error")) {
    const QJsonObject error = object.value("error").toObject();
    Check(error.value("code").isDouble() && error.value("message").isString(),
          "an error lacks its code or message", answer.toStdString());
  }
}

void CheckAnswer(const QByteArray& line, const QByteArray& answer) {
  Check(!answer.contains('\n') && !answer.contains('\r'), "an answer runs over more lines",
        answer.toStdString());
  if (answer.isEmpty()) return;
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(answer, &error);
  Check(error.error == QJsonParseError::NoError, "an answer is not JSON", answer.toStdString());
  if (document.isArray()) {
    Check(!document.array().isEmpty(), "an empty batch answer", answer.toStdString());
    for (const QJsonValue& value : document.array()) CheckAnswerObject(value, answer);
    return;
  }
  CheckAnswerObject(QJsonValue(document.object()), answer);

  // A request with an id of its kind gets that id back, so the client can match the answer.
  const QJsonDocument request = QJsonDocument::fromJson(line);
  if (!request.isObject() || !request.object().contains("id")) return;
  const QJsonValue id = request.object().value("id");
  if (id.isString() || id.isDouble() || id.isNull()) {
    Check(document.object().value("id") == id, "the answer carries another id",
          answer.toStdString());
  }
}

}  // namespace
}  // namespace kovo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kovo;
  using namespace kovo::fuzz;
  static Service service;
  const Stream stream = CutIntoPieces(data, size, 300);

  object::RequestLines lines(kMaxLine, kMaxLine * 2);
  QByteArray given;  // the lines answered, each with an LF
  for (std::size_t i = 0; i <= stream.pieces.size(); ++i) {
    // The last line is ended, so that every input gets its lines answered.
    lines.Append(i < stream.pieces.size()
                     ? QByteArray(stream.pieces[i].data(), qsizetype(stream.pieces[i].size()))
                     : QByteArray("\n"));
    while (std::optional<QByteArray> line = lines.NextLine()) {
      Check(line->size() <= kMaxLine, "a line over the limit was given");
      CheckAnswer(*line, service.endpoint.Answer(*line));
      const object::Authentication first = object::Authenticate(*line, kToken);
      Check(first.answer.endsWith('\n'), "an authentication answer has no line feed",
            first.answer.toStdString());
      CheckAnswer(*line, first.answer.chopped(1));
      Check(!first.accepted || line->contains(kToken), "taken without the token",
            line->toStdString());
      given += *line + '\n';
    }
    if (lines.overlong()) return 0;  // the session closes the connection here
    lines.Compact();
  }

  // What was given is what was sent, line ends as LF, with nothing left over.
  QByteArray sent(stream.bytes.data(), qsizetype(stream.bytes.size()));
  sent += '\n';
  sent.replace("\r\n", "\n");
  Check(lines.size() == 0, "bytes after the last line were kept");
  Check(given == sent, "lines were lost or changed", given.toStdString());
  return 0;
}
