#include "server/object/client/service_address.h"

namespace kovo::object {

ServiceAddress ReadServiceAddress(const IniFile& config) {
  return ServiceAddress{config.readString("COM", "ADDRESS", kDefaultServiceHost),
                        config.readInteger("COM", "PORT", kDefaultServicePort)};
}

}  // namespace kovo::object
