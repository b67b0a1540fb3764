// The dispatch table and the handlers the server binds to it stay in step: every line's handler
// is bound, except those listed here as not built yet. A handler that lands is taken off the
// list; a line added without its handler shows here (and in the start-up log).

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "server/app/server_core.h"
#include "tests/support/test_application.h"

namespace kovo::app {
namespace {

TEST(DispatchBindingTest, EveryLineIsBoundButTheHandlersNotBuiltYet) {
  TestCoreApplication();
  ServerCore core;
  const std::vector<std::string_view> notBuiltYet = {};
  EXPECT_EQ(core.dispatcher().UnboundHandlers(), notBuiltYet);
}

}  // namespace
}  // namespace kovo::app
