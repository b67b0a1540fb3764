#pragma once
// Where the object service listens and under which program id it is registered. Both the server
// (which listens and registers) and the client library (which finds it) read these.

#include <string>

#include "platform/ini.h"

namespace kovo::object {

inline constexpr char kProgramId[] = "KovoServer.KVSERVER";
inline constexpr char kDefaultServiceHost[] = "127.0.0.1";
inline constexpr int kDefaultServicePort = 20211;

// config.ini section COM, ADDRESS (default "127.0.0.1") and PORT (default 20211, which also
// applies to a value outside 1 to 65535). Loopback by default, since the object runs any
// statement it is given.
struct ServiceAddress {
  std::string address;
  int port = 0;
};
ServiceAddress ReadServiceAddress(const IniFile& config);
// The line for the log when PORT is not used as written; "" otherwise.
std::string ServicePortProblem(const IniFile& config);

}  // namespace kovo::object
