#pragma once
// The registration store of the object service: one file that tells client programs which
// program serves a class and where its service listens. Path: $KOVO_REGISTRY, else
// ~/.config/KovoServer/registry.ini. Layout (INI, ASCII):
//
//   [<program id>]                 e.g. [KovoServer.KVSERVER]
//   CLSID=<class id>
//   LocalServer=<absolute program path>
//   ADDRESS=<service address>
//   PORT=<service port>
//   TOKEN=<hex>                    the service's shared secret, while a server runs
//   [CLSID\<class id>]
//   ProgID=<program id>
//   <class value name>=<value>     e.g. Sockets=1, Web=1
//
// The file is written whole and replaced in one step, so a reader never sees half of it, and
// readable by its owner alone (mode 0600), as it may hold the token.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kovo {

struct Registration {
  std::string programId;
  std::string classId;  // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
  std::string programPath;
  std::string address;
  int port = 0;
  std::string token;  // empty: none written
  std::vector<std::pair<std::string, std::string>> classValues;

  bool operator==(const Registration&) const = default;
};

std::string registryPath();

// Creates the folder when needed. Throws std::runtime_error when the file cannot be written.
void writeRegistration(const std::string& path, const Registration& registration);
// Removes the file; a missing file is no error. Throws std::runtime_error otherwise.
void removeRegistration(const std::string& path);
// The registration of programId, or nothing when the file or its section is missing. The class
// values are those of the class section, in file order.
std::optional<Registration> readRegistration(const std::string& path, const std::string& programId);

}  // namespace kovo
