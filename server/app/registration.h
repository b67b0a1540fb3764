#pragma once
// The server's entry in the object service's registration store (platform/registry.h): the
// class KVSERVER, served by this program at the address of config.ini section COM.

#include <string>

#include "platform/registry.h"
#include "server/object/client/service_address.h"

namespace kovo::app {

inline constexpr char kClassId[] = "{A6E1AD17-48D2-41F3-9036-1C6280BF663D}";

// The entry for this program, with the class values "Sockets" = "1" and "Web" = "1".
Registration ServerRegistration(const std::string& programPath,
                                const object::ServiceAddress& service,
                                const std::string& token = {});

// Write and remove the entry at registryPath(); both throw std::runtime_error on failure. A
// starting server writes its service's token; without one (-REGSERVER) the token already there
// is kept, so the clients of a copy that runs can still authenticate.
void RegisterServer(const std::string& programPath, const std::string& token = {});
void UnregisterServer();

}  // namespace kovo::app
