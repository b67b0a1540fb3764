/*
 * Builds the server's registration entry from the program path, the COM address read from
 * config.ini and a token, then writes it to or removes it from registryPath().
 */
#include "server/app/registration.h"

#include "platform/program_folder.h"

namespace kovo::app {

Registration ServerRegistration(const std::string& programPath,
                                const object::ServiceAddress& service, const std::string& token) {
  Registration registration;
  registration.programId = object::kProgramId;
  registration.classId = kClassId;
  registration.programPath = programPath;
  registration.address = service.address;
  registration.port = service.port;
  registration.token = token;
  registration.classValues = {{"Sockets", "1"}, {"Web", "1"}};
  return registration;
}

void RegisterServer(const std::string& programPath, const std::string& token) {
  const std::string path = registryPath();
  std::string kept = token;
  // An empty token falls back to the one already stored for kProgramId at that path; when nothing
  // is stored, the entry is written with the empty token.
  if (kept.empty()) {
    if (const auto registered = readRegistration(path, object::kProgramId))
      kept = registered->token;
  }
  writeRegistration(
      path,
      ServerRegistration(programPath, object::ReadServiceAddress(IniFile(configIniPath())), kept));
}

void UnregisterServer() { removeRegistration(registryPath()); }

}  // namespace kovo::app
