// kvclient: calls one method of the object service and prints its result.
//
//   kvclient [--host H] [--port P] [--token T] [--json] [--timeout MS] [--no-start] METHOD [ARG...]
//
// The service's token comes from the registration file unless --token gives it (a server on
// another host).
// Arguments go as text; the service converts them as the method needs. Exit status: 0 done,
// 1 the call failed (the server's error on stderr), 2 bad usage or no service.

#include <QCoreApplication>
#include <QJsonArray>
#include <QStringList>
#include <cstdio>

#include "server/object/client/object_client.h"
#include "server/object/client/result_text.h"
#include "server/object/client/server_locator.h"

namespace {

void Print(FILE* stream, const QString& text) {
  const QByteArray bytes = text.toUtf8();
  std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
}

int Usage(const QString& problem) {
  if (!problem.isEmpty()) Print(stderr, "kvclient: " + problem + "\n");
  Print(stderr,
        "usage: kvclient [--host H] [--port P] [--token T] [--json] [--timeout MS] [--no-start] "
        "METHOD [ARG...]\n"
        "  methods: cms_select1 SQL | cms_select2 SQL | cms_insert1 SQL | cms_insert2 SQL |\n"
        "           cms_time | cms_senddesc UPCODE USERID SRTNO ENDNO TIME | Max_seqno COUNT |\n"
        "           Get_BankState BANKID FIRMID FLAG | Get_Comm_Msg FLAG |\n"
        "           AS_GetProviderNames | AS_GetRecords PROVIDER SQL\n");
  return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication application(argc, argv);
  QStringList arguments = application.arguments().mid(1);

  kovo::object::LocateOptions locate;
  bool json = false;
  int timeoutMs = 60000;
  while (!arguments.isEmpty() && arguments.first().startsWith("--")) {
    const QString option = arguments.takeFirst();
    const auto value = [&]() -> std::optional<QString> {
      if (arguments.isEmpty()) return std::nullopt;
      return arguments.takeFirst();
    };
    if (option == "--json") {
      json = true;
    } else if (option == "--no-start") {
      locate.startServer = false;
    } else if (option == "--host") {
      locate.host = value();
      if (!locate.host) return Usage("--host needs an address");
    } else if (option == "--token") {
      locate.token = value();
      if (!locate.token || locate.token->isEmpty()) return Usage("--token needs the token");
    } else if (option == "--port" || option == "--timeout") {
      const std::optional<QString> text = value();
      bool ok = false;
      const int number = text ? text->toInt(&ok) : 0;
      if (option == "--port") {
        if (!ok || number < 1 || number > 65535) return Usage("--port needs a port number");
        locate.port = static_cast<quint16>(number);
      } else {
        if (!ok || number < 1) return Usage("--timeout needs milliseconds");
        timeoutMs = number;
      }
    } else if (option == "--") {
      break;
    } else {
      return Usage("unknown option " + option);
    }
  }
  if (arguments.isEmpty()) return Usage("no method given");

  const QString method = arguments.takeFirst();
  QJsonArray params;
  for (const QString& argument : arguments) params.append(argument);

  kovo::object::ObjectClient client(timeoutMs);
  QString error;
  if (!kovo::object::ConnectToObjectService(client, locate, &error)) {
    Print(stderr, "kvclient: " + error + "\n");
    return 2;
  }
  try {
    Print(stdout, kovo::object::ResultText(client.Call(method, params), json));
  } catch (const kovo::object::ObjectCallError& failure) {
    Print(stderr, QString("kvclient: error %1: %2\n")
                      .arg(failure.code())
                      .arg(QString::fromStdString(failure.what())));
    return 1;
  } catch (const std::exception& failure) {
    Print(stderr, "kvclient: " + QString::fromStdString(failure.what()) + "\n");
    return 2;
  }
  client.Disconnect();
  return 0;
}
