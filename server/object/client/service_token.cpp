/*
 * Reads the service token from the registration file and builds the rpc.auth request line that a
 * client sends first on a connection.
 */
#include "server/object/client/service_token.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <optional>

#include "platform/registry.h"
#include "server/object/client/service_address.h"

namespace kovo::object {

QString RegisteredToken(const std::string& registryFile) {
  const std::optional<Registration> registration = readRegistration(registryFile, kProgramId);
  return registration ? QString::fromStdString(registration->token) : QString();
}

QByteArray AuthenticationRequest(const QString& token, qint64 id) {
  // QJsonObject keeps its keys sorted, so the compact line reads id, jsonrpc, method, params in
  // that order, followed by the line feed that ends the request.
  return QJsonDocument(QJsonObject{{"jsonrpc", "2.0"},
                                   {"id", id},
                                   {"method", kAuthenticateMethod},
                                   {"params", QJsonArray{token}}})
             .toJson(QJsonDocument::Compact) +
         '\n';
}

}  // namespace kovo::object
