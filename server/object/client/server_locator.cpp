/*
 * Connects an ObjectClient to the object service, starting the service when that is allowed. An
 * address given in the options is tried once and nowhere else. Otherwise the registration file
 * supplies the address, port and program, with defaults filling any gaps. If that try fails and
 * the server did not refuse, the registered program is started detached, and connecting is retried
 * every kRetryMs until startWaitMs runs out.
 */
#include "server/object/client/server_locator.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

#include "platform/registry.h"
#include "server/object/client/service_address.h"
#include "server/object/client/service_token.h"

namespace kovo::object {
namespace {

constexpr const char* kDefaultHost = kDefaultServiceHost;
constexpr quint16 kDefaultPort = kDefaultServicePort;
constexpr int kRetryMs = 200;

void SetError(QString* error, const QString& text) {
  // A null `error` means the caller wants only the boolean result.
  if (error != nullptr) *error = text;
}

}  // namespace

bool ConnectToObjectService(ObjectClient& client, const LocateOptions& options, QString* error) {
  const std::string file = options.registryFile.empty() ? registryPath() : options.registryFile;
  // With the token the registration holds at each try: a server started below writes a new one.
  const auto connect = [&](const QString& host, quint16 port) {
    client.setToken(options.token.value_or(RegisteredToken(file)));
    return client.Connect(host, port);
  };
  // Giving either half of the address skips the registration path entirely: no registration is
  // read and no program is started.
  if (options.host || options.port) {
    const QString host = options.host.value_or(kDefaultHost);
    const quint16 port = options.port.value_or(kDefaultPort);
    if (connect(host, port)) return true;
    SetError(error,
             QString("cannot reach %1:%2: %3").arg(host).arg(port).arg(client.errorString()));
    return false;
  }

  const std::optional<Registration> registration = readRegistration(file, kProgramId);
  const QString host = registration && !registration->address.empty()
                           ? QString::fromStdString(registration->address)
                           : QString(kDefaultHost);
  // A registered port outside 1 to 65535, such as 0 or 70000, falls back to kDefaultPort instead
  // of being narrowed into a quint16.
  const quint16 port = registration && registration->port > 0 && registration->port <= 65535
                           ? static_cast<quint16>(registration->port)
                           : kDefaultPort;
  if (connect(host, port)) return true;
  const QString reason =
      QString("cannot reach %1:%2: %3").arg(host).arg(port).arg(client.errorString());

  // A server that answers and refuses the token runs: another copy would not help.
  if (client.refused() || !options.startServer || !registration ||
      registration->programPath.empty()) {
    // Without a registration, the reason names the file that was searched, so a wrong registryFile
    // shows up in the message.
    SetError(error, registration
                        ? reason
                        : reason + " (no registration in " + QString::fromStdString(file) + ")");
    return false;
  }
  const QString program = QString::fromStdString(registration->programPath);
  // The program is started detached, so it keeps running independently of this client.
  if (!QProcess::startDetached(program, {"-AUTOMATION"})) {
    SetError(error, reason + "; cannot start " + program);
    return false;
  }
  // With a 30000 ms wait and 200 ms between tries, there are roughly 150 attempts, and each one
  // also spends whatever time Connect itself takes.
  const QDeadlineTimer deadline(options.startWaitMs);
  while (!deadline.hasExpired()) {
    if (connect(host, port)) return true;
    QThread::msleep(kRetryMs);
  }
  SetError(error,
           QString("started %1, but %2:%3 did not answer in time").arg(program, host).arg(port));
  return false;
}

}  // namespace kovo::object
