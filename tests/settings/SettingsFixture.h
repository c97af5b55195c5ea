// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A clean settings state over a temporary program folder, with a scripted Ui that records what the
// user would be told.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/CoTypVar.h"
#include "settings/CoVarStd.h"
#include "settings/DateTimeText.h"
#include "settings/ProgramFolder.h"
#include "support/ChildProcess.h"
#include "support/ScriptedUi.h"

namespace vardo::test {

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CoTypVar::resetState();
    CoVarStd::resetState();
    setProgramFolder(dir.path());
  }
  void TearDown() override {
    setProgramFolder("");
    setDateTimeFormats(std::nullopt);
    setDateTimeNow(std::nullopt);
    CoTypVar::resetState();
    CoVarStd::resetState();
  }

  // The folder as programFolder() gives it (with the trailing '/').
  std::string folder() const { return dir.path() + "/"; }

  // The lines of a file split at CR LF (a last line without CR LF is kept).
  static std::vector<std::string> crlfLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
      std::size_t end = bytes.find("\r\n", start);
      if (end == std::string::npos) {
        lines.push_back(bytes.substr(start));
        break;
      }
      lines.push_back(bytes.substr(start, end - start));
      start = end + 2;
    }
    return lines;
  }

  TempDir dir;
  ScriptedUi scriptedUi;
};

}  // namespace vardo::test
