// SPDX-License-Identifier: GPL-3.0-or-later
// The manual pages cannot fall behind the programs: every command and every option that
// vardo-cli's help (overall and per command) and vardo-sim's help name, and every exit code,
// appear in the page.
#include "cli/CliProcess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace vardo::test {
namespace {

// The page as text: groff's escapes for '-' and the font changes taken out.
std::string manText(const std::string& name) {
  std::string page = readFile(std::string(VARDO_SOURCE_DIR) + "/packaging/man/" + name);
  page = std::regex_replace(page, std::regex(R"(\\f[BIRP])"), "");
  page = std::regex_replace(page, std::regex(R"(\\-)"), "-");
  page = std::regex_replace(page, std::regex(R"(\\&)"), "");
  return page;
}

using ManPageTest = StationTest;

TEST_F(ManPageTest, TheCliPageNamesEveryCommandOptionAndExitCode) {
  const std::string page = manText("vardo-cli.1");
  const CliResult overall = station.run({"--help"});
  ASSERT_EQ(overall.exitCode, 0);
  const std::vector<std::string> names = commandNames(overall.out);
  ASSERT_GE(names.size(), 18u);
  std::string helps = overall.out;
  for (const std::string& name : names) {
    EXPECT_TRUE(std::regex_search(page, std::regex("\\n\\.[A-Z]*B[A-Z]* \"?" + name + "\\b"))) << "command " << name;
    helps += station.run({name, "--help"}).out;
  }
  for (const std::string& option : optionsIn(helps)) {
    EXPECT_NE(page.find(option), std::string::npos) << "option " << option;
  }
  for (const char* code : {"0", "1", "2", "130"}) {
    EXPECT_TRUE(std::regex_search(page, std::regex(std::string("\\n\\.B ") + code + "\\n"))) << "exit code " << code;
  }
}

TEST_F(ManPageTest, TheSimulatorPageNamesEveryOption) {
  const std::string page = manText("vardo-sim.1");
  const std::string help = readFile(dir.file("sim-help"));
  const int status = std::system((std::string("'") + VARDO_SIM + "' --help >" + dir.file("sim-help") + " 2>&1").c_str());
  ASSERT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
  const std::set<std::string> options = optionsIn(readFile(dir.file("sim-help")));
  ASSERT_GE(options.size(), 15u);
  for (const std::string& option : options) {
    EXPECT_NE(page.find(option), std::string::npos) << "option " << option;
  }
}

}  // namespace
}  // namespace vardo::test
