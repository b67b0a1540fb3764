#pragma once
// The one Qt application object of a test program, made on first use and kept until the
// process ends (Qt objects of the tests may outlive any fixture).

#include <QApplication>
#include <QCoreApplication>

namespace kovo {

inline QCoreApplication& TestCoreApplication() {
  static int argc = 1;
  static char name[] = "kovo_test";
  static char* argv[] = {name, nullptr};
  if (QCoreApplication::instance() == nullptr) new QCoreApplication(argc, argv);
  return *QCoreApplication::instance();
}

// For tests that show widgets; must be the first application object the program makes.
inline QApplication& TestGuiApplication() {
  static int argc = 1;
  static char name[] = "kovo_test";
  static char* argv[] = {name, nullptr};
  if (QCoreApplication::instance() == nullptr) new QApplication(argc, argv);
  return *qobject_cast<QApplication*>(QCoreApplication::instance());
}

}  // namespace kovo
