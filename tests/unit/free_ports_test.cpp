#include "tests/support/free_ports.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace kovo {
namespace {

// Servers under test listen on these ports after outgoing connections of other tests have
// taken their local ports: the two never meet, and two test processes never share a port.
TEST(FreePortsTest, AreOutsideTheEphemeralRangeAndNeverSharedBetweenProcesses) {
  int low = 0, high = 0;
  std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> low >> high;
  ASSERT_GT(high, 0);

  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The other test process, at the same time: it reports its ports and keeps them.
    ::close(pipeFds[0]);
    const std::vector<quint16> theirs = FreePorts(50);
    if (::write(pipeFds[1], theirs.data(), theirs.size() * sizeof(quint16)) < 0) ::_exit(1);
    ::close(pipeFds[1]);
    ::pause();
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  const std::vector<quint16> ours = FreePorts(50);
  std::vector<quint16> theirs(50);
  std::size_t received = 0;
  while (received < theirs.size() * sizeof(quint16)) {
    const ssize_t read = ::read(pipeFds[0], reinterpret_cast<char*>(theirs.data()) + received,
                                theirs.size() * sizeof(quint16) - received);
    if (read <= 0) break;
    received += static_cast<std::size_t>(read);
  }
  ::close(pipeFds[0]);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);

  ASSERT_EQ(ours.size(), 50u);
  ASSERT_EQ(received, theirs.size() * sizeof(quint16));
  std::set<quint16> all;
  for (const std::vector<quint16>& ports : {ours, theirs}) {
    for (quint16 port : ports) {
      EXPECT_TRUE(port < low || port > high) << port << " is in " << low << "-" << high;
      EXPECT_TRUE(all.insert(port).second) << port << " given twice";
    }
  }
}

}  // namespace
}  // namespace kovo
