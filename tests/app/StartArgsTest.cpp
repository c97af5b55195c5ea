// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop program's command line.
#include "app/StartArgs.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>

namespace vardo::test {
namespace {

// Checks the command line in two stages: withoutToolkitOptions drops the options meant for the
// toolkit, then parseStartArgs sorts the rest into help, version, one file and an error text. The
// order matters, since the parser reports an unknown option as an error. Where the GUI program is
// available, it is also run for real to check the exit code and message of a usage error.
TEST(StartArgsTest, ReadsTheCommandLine) {
  struct Row {
    std::vector<std::string> args;
    bool help;
    bool version;
    std::string file;
    std::string error;
  };
  // Errors do not empty the result: a file is kept beside an unknown option, and of two files the
  // first stays. After \"--\" even --help is a file name, and a lone \"-\" is one too.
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

TEST(StartArgsTest, TheToolkitsOwnOptionsAreNoUsageError) {
  using Args = std::vector<std::string>;
  // -platform takes the next argument as its value, so both go.
  EXPECT_EQ(withoutToolkitOptions({"-platform", "offscreen", "fw.hex"}), Args{"fw.hex"});
  // -style=fusion carries its value itself and -reverse has none, so neither may swallow the
  // argument after it.
  EXPECT_EQ(withoutToolkitOptions({"--style", "fusion", "-reverse", "-style=fusion", "fw.hex"}), Args{"fw.hex"});
  // Options the toolkit does not own must stay in, or the parser could not report them.
  EXPECT_EQ(withoutToolkitOptions({"--bogus", "-platform", "xcb"}), Args{"--bogus"});
  // After "--" every argument is a file name, also one that looks like an option.
  EXPECT_EQ(withoutToolkitOptions({"--", "-reverse"}), (Args{"--", "-reverse"}));
  EXPECT_EQ(parseStartArgs(withoutToolkitOptions({"-platform", "offscreen", "--bogus"})).error,
            "unknown option '--bogus'");
}

#ifdef VARDO_GUI
// A usage error is told before the toolkit starts: without a display it would abort the program.
TEST(StartArgsTest, AUsageErrorNeedsNoDisplay) {
  // 2>&1 brings the error output into the pipe, which otherwise carries standard output only. The
  // quotes keep a program path with spaces in one piece.
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" +
                              std::string(VARDO_GUI) + "' --bogus 2>&1";
  std::FILE* p = ::popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
  // pclose returns a wait status, not the exit code; WEXITSTATUS is meaningful only once WIFEXITED
  // holds.
  const int status = ::pclose(p);
  ASSERT_TRUE(WIFEXITED(status)) << out;
  EXPECT_EQ(WEXITSTATUS(status), 2) << out;
  EXPECT_EQ(out, "vardo: unknown option '--bogus' (see vardo --help)\n");
}
#endif

TEST(StartArgsTest, HelpSaysWhereTheFilesAre) {
  // Looks for fragments only, so the wording around them can change freely.
  const std::string help = startHelp();
  EXPECT_NE(help.find("usage: vardo [FILE]"), std::string::npos);
  EXPECT_NE(help.find("$VARDO_HOME"), std::string::npos);
  EXPECT_NE(help.find("vardo.portable"), std::string::npos);
  EXPECT_NE(help.find("~/.local/share/vardo"), std::string::npos);
}

}  // namespace
}  // namespace vardo::test
