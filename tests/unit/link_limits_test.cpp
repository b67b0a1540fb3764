// config.ini LIMITS: every number has a range; a value outside it (too large to start a timer,
// zero, negative, text) takes the key's default with one log line that names the range, and a
// section read again by another part of the server is reported once.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ini.h"
#include "server/core/link_limits.h"
#include "server/core/once_only_log.h"
#include "tests/support/recording_log.h"
#include "tests/support/test_database.h"

namespace kovo {
namespace {

TEST(LinkLimitsTest, AValueOutsideItsRangeTakesTheDefaultWithALineNamingTheRange) {
  struct Case {
    const char* key;
    const char* value;
    int LinkLimits::*limit;
    int applied;
    const char* line;  // "" when nothing is logged
  };
  const Case cases[] = {
      // Past what a timer of milliseconds holds (it never started, or fired at once).
      {"RECV_IDLE_TIME", "2147484", &LinkLimits::recvIdleSeconds, 300,
       "config.ini LIMITS RECV_IDLE_TIME = 2147484 is not a whole number from 1 to 3600; 300 "
       "applies"},
      {"CLIENT_IDLE_TIME", "4294968", &LinkLimits::clientIdleSeconds, 1800,
       "config.ini LIMITS CLIENT_IDLE_TIME = 4294968 is not a whole number from 1 to 86400; 1800 "
       "applies"},
      // A day bound that would let one notice use up the day's message numbers.
      {"RE_REQUEST_DAY_MAX", "2147483647", &LinkLimits::reRequestsPerDay, 1000,
       "config.ini LIMITS RE_REQUEST_DAY_MAX = 2147483647 is not a whole number from 1 to 10000; "
       "1000 applies"},
      {"COM_IDLE_TIME", "99999999999", &LinkLimits::objectIdleSeconds, 3600,
       "config.ini LIMITS COM_IDLE_TIME = 99999999999 is not a whole number from 1 to 86400; 3600 "
       "applies"},
      {"ACK_WAIT_TIME", "999", &LinkLimits::ackWaitMs, 30000,
       "config.ini LIMITS ACK_WAIT_TIME = 999 is not a whole number from 1000 to 300000; 30000 "
       "applies"},
      {"ACK_CLOSE_TIME", "99", &LinkLimits::ackCloseMs, 1000,
       "config.ini LIMITS ACK_CLOSE_TIME = 99 is not a whole number from 100 to 60000; 1000 "
       "applies"},
      {"COM_MAX_CONNECTIONS", "0", &LinkLimits::objectMaxConnections, 64,
       "config.ini LIMITS COM_MAX_CONNECTIONS = 0 is not a whole number from 1 to 1000; 64 "
       "applies"},
      {"RECV_BATCH_MAX", "-5", &LinkLimits::batchMaxMessages, 10000,
       "config.ini LIMITS RECV_BATCH_MAX = -5 is not a whole number from 1 to 100000; 10000 "
       "applies"},
      {"REJECTED_LOG_LINES", "many", &LinkLimits::rejectedLogLines, 20,
       "config.ini LIMITS REJECTED_LOG_LINES = many is not a whole number from 1 to 1000; 20 "
       "applies"},
      {"LOGIN_TIME", "301", &LinkLimits::loginSeconds, 10,
       "config.ini LIMITS LOGIN_TIME = 301 is not a whole number from 1 to 300; 10 applies"},
      // Inside the range, both ends included, the value applies quietly.
      {"LOGIN_TIME", "300", &LinkLimits::loginSeconds, 300, ""},
      {"RECV_IDLE_TIME", "3600", &LinkLimits::recvIdleSeconds, 3600, ""},
      {"ACK_WAIT_TIME", "1000", &LinkLimits::ackWaitMs, 1000, ""},
      {"ACK_CLOSE_TIME", "60000", &LinkLimits::ackCloseMs, 60000, ""},
      {"RECV_MAX_CONNECTIONS", "5000", &LinkLimits::recvMaxConnections, 5000, ""},
      {"CLIENT_MAX_CONNECTIONS", "+1", &LinkLimits::clientMaxConnections, 1, ""},
      {"RE_REQUEST_DAY_MAX", "10000", &LinkLimits::reRequestsPerDay, 10000, ""},
      // An empty value is no value.
      {"RECV_BATCH_MAX", "", &LinkLimits::batchMaxMessages, 10000, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + c.value);
    TestConfigFolder folder;
    folder.writeConfig("[LIMITS]\r\n" + std::string(c.key) + "=" + c.value + "\r\n");
    RecordingLog log;
    const LinkLimits limits = ReadLinkLimits(IniFile(folder.configIniPath()), log);
    EXPECT_EQ(limits.*c.limit, c.applied);
    EXPECT_EQ(log.lines(), std::string(c.line).empty() ? std::vector<std::string>{}
                                                       : std::vector<std::string>{c.line});
  }
}

// The object service and the server's start-up both read the section, and the network window
// reads it again: each wrong value is one line, and a value changed meanwhile a new one.
TEST(LinkLimitsTest, ReadByEveryPartThroughOneOnceOnlyLogEachWrongValueIsOneLine) {
  TestConfigFolder folder;
  folder.writeConfig("[LIMITS]\r\nRECV_IDLE_TIME=0\r\nCOM_IDLE_TIME=x\r\n");
  RecordingLog log;
  OnceOnlyLog once(log);
  for (int reading = 0; reading < 3; ++reading) {
    ReadLinkLimits(IniFile(folder.configIniPath()), once);
  }
  EXPECT_EQ(log.lines().size(), 2u);

  folder.writeConfig("[LIMITS]\r\nRECV_IDLE_TIME=-1\r\nCOM_IDLE_TIME=x\r\n");
  ReadLinkLimits(IniFile(folder.configIniPath()), once);
  ASSERT_EQ(log.lines().size(), 3u);
  EXPECT_TRUE(log.lines()[2].starts_with("config.ini LIMITS RECV_IDLE_TIME = -1 "))
      << log.lines()[2];
}

}  // namespace
}  // namespace kovo
