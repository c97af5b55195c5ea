#pragma once
// One QApplication for every view test of the test_views program, made on first use.
#include <QApplication>

namespace vardo::test {

inline QApplication& qtTestApp() {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
  static int argc = 1;
  static char name[] = "test_views";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

}  // namespace vardo::test
