#pragma once
// TCP ports that nothing listens on right now, for a server under test that takes its ports
// from its configuration rather than choosing them itself. The ports are distinct; another
// process could still take one before the test listens on it.

#include <QHostAddress>
#include <QTcpServer>
#include <memory>
#include <vector>

namespace kovo {

inline std::vector<quint16> FreePorts(int count) {
  // Every probe is held until all are chosen, so no port comes twice.
  std::vector<std::unique_ptr<QTcpServer>> probes;
  std::vector<quint16> ports;
  for (int i = 0; i < count; ++i) {
    auto probe = std::make_unique<QTcpServer>();
    if (!probe->listen(QHostAddress::Any, 0)) return {};
    ports.push_back(probe->serverPort());
    probes.push_back(std::move(probe));
  }
  return ports;
}

}  // namespace kovo
