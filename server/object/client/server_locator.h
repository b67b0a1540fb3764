#pragma once
// Finding the object service the way automation finds a class: through the registration file
// (platform/registry.h), or at an address given outright. When nothing listens at the
// registered address, the registered program may be started with "-AUTOMATION" and waited for.
// The connection is authenticated with the token given, else the registration's.

#include <QString>
#include <optional>
#include <string>

#include "server/object/client/object_client.h"

namespace kovo::object {

struct LocateOptions {
  // Given outright: connect there and nowhere else (a missing half takes the default,
  // 127.0.0.1 or 20211). Otherwise the registration decides.
  std::optional<QString> host;
  std::optional<quint16> port;
  // Start the registered program when nothing answers, and wait this long for it.
  bool startServer = true;
  int startWaitMs = 30000;
  std::string registryFile;  // empty: registryPath()
  std::optional<QString> token;
};

// Connects `client` to the service. False with a reason in `error` when it cannot.
bool ConnectToObjectService(ObjectClient& client, const LocateOptions& options, QString* error);

}  // namespace kovo::object
