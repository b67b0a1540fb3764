// Without a desktop the program makes no window at all; with one, the main window shows the
// server.

#include "server/program/server_front.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>

#include "tests/support/test_application.h"

namespace kovo::program {
namespace {

int MainWindowCount() {
  int count = 0;
  for (QWidget* widget : QApplication::allWidgets())
    count += qobject_cast<QMainWindow*>(widget) != nullptr;
  return count;
}

TEST(ServerFrontTest, AHeadlessServerMakesNoWindow) {
  TestGuiApplication();
  app::ServerCore core;
  {
    ServerFront front(core, /*desktop=*/false);
    EXPECT_EQ(front.mainWindow(), nullptr);
    EXPECT_EQ(MainWindowCount(), 0);
  }
  {
    ServerFront front(core, /*desktop=*/true);
    ASSERT_NE(front.mainWindow(), nullptr);
    EXPECT_EQ(MainWindowCount(), 1);
  }
}

}  // namespace
}  // namespace kovo::program
