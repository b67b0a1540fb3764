#include "server/app/registration.h"

#include "platform/program_folder.h"

namespace kovo::app {

ServiceAddress ReadServiceAddress(const IniFile& config) {
  return ServiceAddress{config.readString("COM", "ADDRESS", "127.0.0.1"),
                        config.readInteger("COM", "PORT", 20211)};
}

Registration ServerRegistration(const std::string& programPath, const ServiceAddress& service) {
  Registration registration;
  registration.programId = kProgramId;
  registration.classId = kClassId;
  registration.programPath = programPath;
  registration.address = service.address;
  registration.port = service.port;
  registration.classValues = {{"Sockets", "1"}, {"Web", "1"}};
  return registration;
}

void RegisterServer(const std::string& programPath) {
  writeRegistration(registryPath(),
                    ServerRegistration(programPath, ReadServiceAddress(IniFile(configIniPath()))));
}

void UnregisterServer() { removeRegistration(registryPath()); }

}  // namespace kovo::app
