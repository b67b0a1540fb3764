#pragma once
// The object service's side of its shared secret (server/object/client/service_token.h): the
// token of a start, the check of a connection's first request, and the log of refused clients.

#include <QByteArray>
#include <map>
#include <mutex>
#include <optional>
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
// be closed. `answer` ends in a line feed.
struct Authentication {
  bool accepted = false;
  QByteArray answer;
};
Authentication Authenticate(const QByteArray& firstLine, std::string_view token);

// The log lines of refused clients: one per address per minute, counting the refusals since the
// address's last line. Any thread.
class RefusedClients {
 public:
  static constexpr qint64 kQuietMs = 60 * 1000;

  // The line to log for a refusal of `address` now, or nothing while its minute runs.
  std::optional<std::string> Refused(const std::string& address);

 private:
  struct Seen {
    qint64 loggedMs = 0;
    int unlogged = 0;
  };
  std::mutex mutex_;
  std::map<std::string, Seen> seen_;
};

}  // namespace kovo::object
