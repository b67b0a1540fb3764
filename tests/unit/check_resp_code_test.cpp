/*
 * Checks CheckRespCode, which takes a bank code, a head code and a process code. It returns
 * whether the result is definitive, may overwrite the process code, and logs the codes it
 * received.
 */
#include "server/handlers/check_resp_code.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/recording_log.h"

namespace kovo::handlers {
namespace {

TEST(CheckRespCodeTest, DecidesWhetherTheResultIsDefinitive) {
  struct Case {
    std::string bank, head, process;
    bool definitive;
    std::string processAfter;
  };
  const std::string blank = "    ";
  // For bank 21, any non-empty head code replaces the process code. Bank "AB" behaves as bank 0.
  const Case cases[] = {
      {"21", "0000", "1234", true, "1234"},
      {"21", "U302", "0000", true, "U302"},  // bank 21's failure is in the response code
      {"21", blank, "0000", true, blank},    // four blanks are not empty
      {"21", "", "0000", false, "0000"},
      {"11", "0000", "0000", true, "0000"},
      {"11", "0000", "0133", true, "0133"},
      {"11", "0000", blank, false, blank},
      {"11", "0100", blank, true, blank},
      {"11", "0133", "0133", false, "0133"},
      {"20", "0133", "0133", true, "0133"},
      {"20", blank, "0133", true, "0133"},
      {"20", "", "0133", false, "0133"},
      {"AB", "0133", "0133", false, "0133"},  // a bank code that is not a number is bank 0
      {"AB", "0000", "0000", true, "0000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bank + " [" + c.head + "] [" + c.process + "]");
    RecordingLog log;
    // This is a copy, because CheckRespCode may overwrite the process code it is given.
    std::string process = c.process;
    EXPECT_EQ(CheckRespCode(log, c.bank, c.head, process), c.definitive);
    EXPECT_EQ(process, c.processAfter);
    // The log holds the process code as it was passed in, so that line is written before any
    // overwrite.
    EXPECT_EQ(log.lines(),
              std::vector<std::string>{"HeadCd : " + c.head + "   ProcCd : " + c.process});
  }
}

}  // namespace
}  // namespace kovo::handlers
