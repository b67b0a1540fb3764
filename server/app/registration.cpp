#include "server/app/registration.h"

#include "platform/program_folder.h"

namespace kovo::app {

Registration ServerRegistration(const std::string& programPath,
                                const object::ServiceAddress& service) {
  Registration registration;
  registration.programId = object::kProgramId;
  registration.classId = kClassId;
  registration.programPath = programPath;
  registration.address = service.address;
  registration.port = service.port;
  registration.classValues = {{"Sockets", "1"}, {"Web", "1"}};
  return registration;
}

void RegisterServer(const std::string& programPath) {
  writeRegistration(
      registryPath(),
      ServerRegistration(programPath, object::ReadServiceAddress(IniFile(configIniPath()))));
}

void UnregisterServer() { removeRegistration(registryPath()); }

}  // namespace kovo::app
