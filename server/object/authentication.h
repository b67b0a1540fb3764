#pragma once
// The object service's side of its shared secret (server/object/client/service_token.h): the
// token of a start, the check of a connection's first request, and the log line of a client
// refused for it.

#include <QByteArray>
#include <QJsonValue>
#include <string>
#include <string_view>

#include "platform/ini.h"

namespace kovo::object {

// A fresh token: 32 bytes of the system's random source as 64 hex digits.
std::string NewServiceToken();
// config.ini [COM] TOKEN when set (clients on other hosts are given it by hand), else a fresh one.
std::string ServiceToken(const IniFile& config);

// The warning to log when config.ini sets TOKEN and users other than the file's owner may read
// it (whoever reads the token may call the object); "" otherwise.
std::string ExposedTokenWarning(const IniFile& config);

// Whether `given` is `token`, in a time that tells nothing of where they differ.
bool SameToken(std::string_view given, std::string_view token);

// The check of a connection's first request: rpc.auth with the token is answered true; anything
// else gets -32003 "not authenticated" (with the request's id, or null) and the connection is to
// be closed. `answer` ends in a line feed; `id` is the id it gives back.
struct Authentication {
  bool accepted = false;
  QByteArray answer;
  QJsonValue id;
};
Authentication Authenticate(const QByteArray& firstLine, std::string_view token);

// The log line of a client closed without the token, from `address`.
std::string NotAuthenticatedLogLine(const std::string& address);

}  // namespace kovo::object
