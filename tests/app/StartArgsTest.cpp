// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop program's command line.
#include "app/StartArgs.h"

#include <gtest/gtest.h>

namespace vardo::test {
namespace {

TEST(StartArgsTest, ReadsTheCommandLine) {
  struct Row {
    std::vector<std::string> args;
    bool help;
    bool version;
    std::string file;
    std::string error;
  };
  const Row rows[] = {
      {{}, false, false, "", ""},
      {{"fw.hex"}, false, false, "fw.hex", ""},
      {{"--help"}, true, false, "", ""},
      {{"-h", "fw.hex"}, true, false, "fw.hex", ""},
      {{"--version"}, false, true, "", ""},
      {{"--", "-odd.hex"}, false, false, "-odd.hex", ""},
      {{"--", "--help"}, false, false, "--help", ""},
      {{"-"}, false, false, "-", ""},
      {{"--bogus", "fw.hex"}, false, false, "fw.hex", "unknown option '--bogus'"},
      {{"a.hex", "b.hex"}, false, false, "a.hex", "only one FILE can be opened"},
  };
  for (const Row& r : rows) {
    const StartArgs a = parseStartArgs(r.args);
    const std::string line = r.args.empty() ? "(none)" : r.args[0];
    EXPECT_EQ(a.help, r.help) << line;
    EXPECT_EQ(a.version, r.version) << line;
    EXPECT_EQ(a.file, r.file) << line;
    EXPECT_EQ(a.error, r.error) << line;
  }
}

TEST(StartArgsTest, HelpSaysWhereTheFilesAre) {
  const std::string help = startHelp();
  EXPECT_NE(help.find("usage: vardo [FILE]"), std::string::npos);
  EXPECT_NE(help.find("$VARDO_HOME"), std::string::npos);
  EXPECT_NE(help.find("vardo.portable"), std::string::npos);
  EXPECT_NE(help.find("~/.local/share/vardo"), std::string::npos);
}

}  // namespace
}  // namespace vardo::test
