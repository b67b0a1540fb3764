#pragma once
// The server's entry in the object service's registration store (platform/registry.h): the
// class KVSERVER, served by this program at the address of config.ini section COM.

#include <string>

#include "platform/ini.h"
#include "platform/registry.h"

namespace kovo::app {

inline constexpr char kProgramId[] = "KovoServer.KVSERVER";
inline constexpr char kClassId[] = "{A6E1AD17-48D2-41F3-9036-1C6280BF663D}";

// Where the object service listens: config.ini section COM, ADDRESS (default "127.0.0.1") and
// PORT (default 20211). Loopback by default, since the object runs any statement it is given.
struct ServiceAddress {
  std::string address;
  int port = 0;
};
ServiceAddress ReadServiceAddress(const IniFile& config);

// The entry for this program, with the class values "Sockets" = "1" and "Web" = "1".
Registration ServerRegistration(const std::string& programPath, const ServiceAddress& service);

// Write and remove the entry at registryPath(); both throw std::runtime_error on failure.
void RegisterServer(const std::string& programPath);
void UnregisterServer();

}  // namespace kovo::app
