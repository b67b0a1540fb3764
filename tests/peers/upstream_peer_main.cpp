// upstream_peer: the upstream network's send port for trying the server by hand. Prints one line
// per message received (its 120-byte header, as UTF-8) and answers as told.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

#include "platform/text.h"
#include "tests/peers/upstream_peer.h"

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
  parser.addOptions({portOption, addressOption, delayOption, piecesOption, gapOption, nulOption,
                     noAckOption, idleOption});
  parser.process(app);

  kovo::peers::UpstreamPeer::AckBehaviour behaviour;
  behaviour.acknowledge = !parser.isSet(noAckOption);
  behaviour.delayMs = parser.value(delayOption).toInt();
  behaviour.pieceGapMs = parser.value(gapOption).toInt();
  behaviour.blanksAsNuls = parser.isSet(nulOption);
  behaviour.idleTimeoutMs = parser.value(idleOption).toInt();
  if (parser.isSet(piecesOption)) {
    for (const QString& size : parser.value(piecesOption).split(u',', Qt::SkipEmptyParts))
      behaviour.pieces.push_back(size.trimmed().toInt());
  }

  kovo::peers::UpstreamPeer peer;
  peer.setAckBehaviour(behaviour);
  const QHostAddress address(parser.value(addressOption));
  if (address.isNull() ||
      !peer.Listen(static_cast<quint16>(parser.value(portOption).toUInt()), address)) {
    std::fprintf(stderr, "upstream_peer: cannot listen on %s:%s\n",
                 qPrintable(parser.value(addressOption)), qPrintable(parser.value(portOption)));
    return 1;
  }
  std::printf("listening on %s:%u\n", qPrintable(address.toString()), peer.port());
  std::fflush(stdout);

  QObject::connect(
      &peer, &kovo::peers::UpstreamPeer::messageReceived, [&peer](const QByteArray& message) {
        const std::string header = kovo::text::toUtf8(std::string_view(message.constData(), 120));
        std::printf("%zu [%s]\n", peer.received().size(), header.c_str());
        std::fflush(stdout);
      });
  return app.exec();
}
