/*
 * Reads the object service's listen address and port from config.ini's COM section. The address
 * reader and the port-problem check both go through the same ranged port read, so they always
 * agree.
 */
#include "server/object/client/service_address.h"

namespace kovo::object {

namespace {

RangedInteger ReadServicePort(const IniFile& config) {
  return config.readInteger("COM", "PORT", kDefaultServicePort, {1, 65535});
}

}  // namespace

ServiceAddress ReadServiceAddress(const IniFile& config) {
  return ServiceAddress{config.readString("COM", "ADDRESS", kDefaultServiceHost),
                        ReadServicePort(config).value};
}

std::string ServicePortProblem(const IniFile& config) { return ReadServicePort(config).problem; }

}  // namespace kovo::object
