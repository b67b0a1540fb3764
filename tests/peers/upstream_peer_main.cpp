// upstream_peer: the upstream network's send port for trying the server by hand. Prints one line
// per message received (its 120-byte header, as UTF-8) and answers as told. With --answer-to it
// also delivers the network's answers to the server's receive port (network_answering.h) and
// prints one line per answer.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>
#include <memory>
#include <optional>

#include "platform/text.h"
#include "tests/peers/network_answering.h"
#include "tests/peers/upstream_peer.h"

namespace {

// Host and port taken from --answer-to and handed to NetworkAnswering as they stand.
struct Endpoint {
  QString host;
  quint16 port;
};

// "HOST:PORT" with a port from 1 to 65535.
std::optional<Endpoint> ParseEndpoint(const QString& text) {
  // The last colon splits host from port, so everything before it is the host. A result of -1 (no
  // colon) or 0 (empty host, as in ":9000") is refused. For "localhost:20044", colon is 9, so the
  // host is "localhost" and the port is 20044.
  const qsizetype colon = text.lastIndexOf(u':');
  if (colon <= 0) return std::nullopt;
  bool ok = false;
  const uint port = text.mid(colon + 1).toUInt(&ok);
  // An empty or non-numeric port ("host:") leaves ok false. One outside 1..65535 ("host:70000") is
  // refused before the cast to quint16.
  if (!ok || port < 1 || port > 65535) return std::nullopt;
  return Endpoint{text.left(colon), static_cast<quint16>(port)};
}

// Reads exactly the first 120 bytes of `message`, so it expects a message at least that long. It
// prints them, passed through kovo::text::toUtf8, in brackets after `prefix`.
void PrintHeader(const char* prefix, const QByteArray& message) {
  const std::string header = kovo::text::toUtf8(std::string_view(message.constData(), 120));
  std::printf("%s[%s]\n", prefix, header.c_str());
  // Flushed at once so a reader of piped output sees each line as it happens rather than when a
  // buffer fills.
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("upstream_peer"));

  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Accepts one 300-byte message per connection, answers the 22-byte "
                     "acknowledgement and closes."));
  parser.addHelpOption();
  const QCommandLineOption portOption(QStringList{"p", "port"},
                                      QStringLiteral("Port to listen on (default 20043)."),
                                      QStringLiteral("port"), QStringLiteral("20043"));
  const QCommandLineOption addressOption(
      QStringLiteral("address"), QStringLiteral("Address to listen on (default 127.0.0.1)."),
      QStringLiteral("address"), QStringLiteral("127.0.0.1"));
  const QCommandLineOption delayOption(QStringLiteral("delay"),
                                       QStringLiteral("Milliseconds to wait before answering."),
                                       QStringLiteral("ms"), QStringLiteral("0"));
  const QCommandLineOption piecesOption(
      QStringLiteral("pieces"),
      QStringLiteral("Write the acknowledgement in pieces of these sizes, e.g. 10,12."),
      QStringLiteral("sizes"));
  const QCommandLineOption gapOption(QStringLiteral("piece-gap"),
                                     QStringLiteral("Milliseconds between pieces (default 20)."),
                                     QStringLiteral("ms"), QStringLiteral("20"));
  const QCommandLineOption nulOption(QStringLiteral("nuls"),
                                     QStringLiteral("Send the acknowledgement's blanks as NULs."));
  const QCommandLineOption noAckOption(QStringLiteral("no-ack"),
                                       QStringLiteral("Close without acknowledging."));
  const QCommandLineOption idleOption(
      QStringLiteral("idle-timeout"),
      QStringLiteral("Close a connection that has sent no message after this many ms."),
      QStringLiteral("ms"), QStringLiteral("0"));
  const QCommandLineOption answerOption(
      QStringLiteral("answer-to"),
      QStringLiteral("After acknowledging, deliver the network's answer (business open, general "
                     "transfer) to the server's receive port at HOST:PORT."),
      QStringLiteral("host:port"));
  parser.addOptions({portOption, addressOption, delayOption, piecesOption, gapOption, nulOption,
                     noAckOption, idleOption, answerOption});
  // Ends the program itself on --help or an option it does not know.
  parser.process(app);

  // Stays empty when --answer-to is absent. Only a malformed value ends here, with status 2, apart
  // from status 1 for a failed listen.
  std::optional<Endpoint> answerTo;
  if (parser.isSet(answerOption)) {
    answerTo = ParseEndpoint(parser.value(answerOption));
    if (!answerTo) {
      std::fprintf(stderr, "upstream_peer: --answer-to needs HOST:PORT, not %s\n",
                   qPrintable(parser.value(answerOption)));
      return 2;
    }
  }

  kovo::peers::UpstreamPeer::AckBehaviour behaviour;
  behaviour.acknowledge = !parser.isSet(noAckOption);
  // toInt yields 0 for text that is not a number, so a bad --delay, --piece-gap or --idle-timeout
  // acts as 0.
  behaviour.delayMs = parser.value(delayOption).toInt();
  behaviour.pieceGapMs = parser.value(gapOption).toInt();
  behaviour.blanksAsNuls = parser.isSet(nulOption);
  behaviour.idleTimeoutMs = parser.value(idleOption).toInt();
  // "10,12" gives pieces {10, 12}. SkipEmptyParts drops the empty part of "10,,12", and a part
  // that is not a number becomes 0.
  if (parser.isSet(piecesOption)) {
    for (const QString& size : parser.value(piecesOption).split(u',', Qt::SkipEmptyParts))
      behaviour.pieces.push_back(size.trimmed().toInt());
  }

  kovo::peers::UpstreamPeer peer;
  peer.setAckBehaviour(behaviour);
  // A string that is not an address gives a null QHostAddress and is reported like a failed
  // Listen, without trying one.
  const QHostAddress address(parser.value(addressOption));
  if (address.isNull() ||
      !peer.Listen(static_cast<quint16>(parser.value(portOption).toUInt()), address)) {
    std::fprintf(stderr, "upstream_peer: cannot listen on %s:%s\n",
                 qPrintable(parser.value(addressOption)), qPrintable(parser.value(portOption)));
    return 1;
  }
  // Prints the port the peer reports rather than the option's text.
  std::printf("listening on %s:%u\n", qPrintable(address.toString()), peer.port());
  std::fflush(stdout);

  // The lambda keeps `peer` by reference, which is sound because both live until main returns
  // after app.exec(). The prefix is the size of received() at the moment of the signal.
  QObject::connect(&peer, &kovo::peers::UpstreamPeer::messageReceived,
                   [&peer](const QByteArray& message) {
                     PrintHeader((std::to_string(peer.received().size()) + " ").c_str(), message);
                   });

  // Made only with --answer-to. Held until main returns so its connection stays live for the whole
  // event loop.
  std::unique_ptr<kovo::peers::NetworkAnswering> answering;
  if (answerTo) {
    answering =
        std::make_unique<kovo::peers::NetworkAnswering>(peer, answerTo->host, answerTo->port);
    QObject::connect(answering.get(), &kovo::peers::NetworkAnswering::answerDelivered,
                     [](const QByteArray& answer, const QString& problem) {
                       // Seven bytes from offset 58 of the answer, shown as Latin-1 text beside
                       // the outcome.
                       const QString code = QString::fromLatin1(answer.mid(58, 7));
                       // An empty `problem` means the answer was delivered.
                       const QString outcome =
                           problem.isEmpty() ? QStringLiteral("delivered, server replied 1111")
                                             : "not delivered: " + problem;
                       // qPrintable's pointer refers to a temporary that lasts until the end of
                       // this full expression, so PrintHeader uses it before it goes.
                       PrintHeader(qPrintable("answer " + code + " " + outcome + " "), answer);
                     });
  }
  return app.exec();
}
