// client_peer: a client program on the client-user link, by hand.
//
//   client_peer --port 20001 --user kim [--host 127.0.0.1] [--mode 0|1] [--ping-seconds 60]
//               [--call lee] [--seconds 0]
//
// Logs in, pings every --ping-seconds (0: never), calls the approver given with --call once
// logged in, and prints every frame received, STX and ETX shown as <STX> and <ETX>. Ends after
// --seconds (0: when the server closes the connection).

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

#include "tests/peers/client_peer.h"

namespace {

std::string Printable(const QByteArray& frame) {
  std::string out;
  for (char ch : frame) {
    if (ch == '\x02') {
      out += "<STX>";
    } else if (ch == '\x03') {
      out += "<ETX>";
    } else {
      out += ch;
    }
  }
  return out;
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription("A client program on the client-user link.");
  parser.addHelpOption();
  const QCommandLineOption host("host", "Server address.", "address", "127.0.0.1");
  const QCommandLineOption port("port", "Client port of the server.", "port", "20001");
  const QCommandLineOption user("user", "User id to log in with.", "id");
  const QCommandLineOption mode("mode", "1: send/receive module, 0: ordinary user.", "flag", "0");
  const QCommandLineOption ping("ping-seconds", "Seconds between pings (0: none).", "n", "60");
  const QCommandLineOption call("call", "Approver to call once logged in.", "id");
  const QCommandLineOption seconds("seconds", "Run this long (0: until closed).", "n", "0");
  parser.addOptions({host, port, user, mode, ping, call, seconds});
  parser.process(app);
  if (!parser.isSet(user)) {
    std::fprintf(stderr, "--user is required\n");
    return 2;
  }

  kovo::peers::ClientPeer peer;
  const std::string userId = parser.value(user).toLocal8Bit().toStdString();
  const char modeFlag = parser.value(mode).isEmpty() ? '0' : parser.value(mode).at(0).toLatin1();
  const std::string approver = parser.value(call).toLocal8Bit().toStdString();

  QObject::connect(&peer, &kovo::peers::ClientPeer::frameReceived, [&](const QByteArray& frame) {
    std::printf("%s\n", Printable(frame).c_str());
    std::fflush(stdout);
    if (frame == QByteArray("\x02"
                            "CY"
                            "\x03") &&
        !approver.empty())
      peer.CallApprover(approver);
  });
  QObject::connect(&peer, &kovo::peers::ClientPeer::connectionClosed, [&] {
    std::printf("closed\n");
    app.quit();
  });

  QObject::connect(&peer, &kovo::peers::ClientPeer::connectionUp, [&] {
    peer.Login(userId, modeFlag);
    if (const int every = parser.value(ping).toInt(); every > 0) peer.StartPinging(every * 1000);
  });
  peer.ConnectTo(parser.value(host), static_cast<quint16>(parser.value(port).toUInt()));
  if (const int runFor = parser.value(seconds).toInt(); runFor > 0) {
    QTimer::singleShot(runFor * 1000, &app, &QCoreApplication::quit);
  }
  return app.exec();
}
