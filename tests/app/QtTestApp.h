// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One QApplication for every view test of the test_views program, made on first use and destroyed
// when the tests are over, still inside main: a QApplication torn down among the exit handlers
// crashes in Qt's own input-device teardown once a dialog with text input has been shown.
#include <QApplication>

#include <gtest/gtest.h>

namespace vardo::test {

inline QApplication& qtTestApp() {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
  static int argc = 1;
  static char name[] = "test_views";
  static char* argv[] = {name, nullptr};
  struct Owner : ::testing::Environment {
    QApplication* app = nullptr;
    void TearDown() override {
      delete app;
      app = nullptr;
    }
  };
  auto* owner = new Owner;  // gtest owns and deletes it
  ::testing::AddGlobalTestEnvironment(owner);
  owner->app = new QApplication(argc, argv);
  return *owner->app;
}

}  // namespace vardo::test
