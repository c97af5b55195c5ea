// SPDX-License-Identifier: GPL-3.0-or-later
// Which folder holds the settings and journals: $VARDO_HOME, the program's own folder with the
// marker vardo.portable beside it, or the per-user folder under $XDG_DATA_HOME or ~/.local/share.
#include "settings/ProgramFolder.h"
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace vardo::test {
namespace {

// Sets (or with nullopt unsets) one environment variable and puts the old value back at the end.
class ScopedEnv {
 public:
  // The old value is copied into a std::string before the variable changes, because the pointer
  // getenv returns may no longer be valid after setenv or unsetenv. A variable that was not set
  // leaves old_ without a value, which the destructor tells apart from one that was set but empty.
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }
  // A copy would restore the variable a second time, possibly after a later change.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests here pass string
  // literals.
  const char* name_;
  std::optional<std::string> old_;
};

struct FolderCase {
  const char* name;
  std::optional<std::string> vardoHome;  // "@" stands for the temporary folder
  std::optional<std::string> xdgDataHome;
  bool marker;
  std::string expected;  // relative to the temporary folder
};

std::string expand(const std::optional<std::string>& value, const std::string& root) {
  if (!value) return {};
  std::string s = *value;
  // Only a leading "@" is replaced: with root "/tmp/t", "@/data" becomes "/tmp/t/data", while
  // "data" stays relative.
  if (s.rfind('@', 0) == 0) s = root + s.substr(1);
  return s;
}

class ProgramFolderRule : public ::testing::TestWithParam<FolderCase> {};

TEST_P(ProgramFolderRule, ChoosesTheFolder) {
  const FolderCase& c = GetParam();
  TempDir dir;
  std::filesystem::create_directories(dir.file("bin"));
  if (c.marker) dir.write(std::string("bin/") + kPortableMarker, "");
  // expand returns an empty string for nullopt as well as for "", so the unset case is kept apart
  // here; otherwise ScopedEnv would set the variable to "" instead of removing it.
  const std::optional<std::string> vardoHome =
      c.vardoHome ? std::optional<std::string>(expand(c.vardoHome, dir.path())) : std::nullopt;
  const std::optional<std::string> xdg =
      c.xdgDataHome ? std::optional<std::string>(expand(c.xdgDataHome, dir.path())) : std::nullopt;
  // The home folder is named but not created, which is what lets the last check notice a folder
  // made while choosing.
  ScopedEnv home("HOME", dir.file("home"));
  ScopedEnv vh("VARDO_HOME", vardoHome);
  ScopedEnv xd("XDG_DATA_HOME", xdg);

  EXPECT_EQ(chooseProgramFolder(dir.file("bin")), dir.path() + "/" + c.expected);
  // Choosing creates nothing.
  EXPECT_FALSE(std::filesystem::exists(dir.file("home")));
}

// Each name becomes part of a test name, so it must be unique and free of blanks and punctuation.
// In VardoHomeTidied, "x/.." cancels out and "." and the doubled slash vanish, leaving "mine/".
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramFolderRule,
    ::testing::Values(
        FolderCase{"PerUserByDefault", std::nullopt, std::nullopt, false, "home/.local/share/vardo/"},
        FolderCase{"XdgDataHome", std::nullopt, "@/data", false, "data/vardo/"},
        FolderCase{"RelativeXdgDataHomeIsIgnored", std::nullopt, "data", false, "home/.local/share/vardo/"},
        FolderCase{"EmptyXdgDataHomeIsIgnored", std::nullopt, "", false, "home/.local/share/vardo/"},
        FolderCase{"MarkerBesideTheProgram", std::nullopt, "@/data", true, "bin/"},
        FolderCase{"VardoHomeWinsOverTheMarker", "@/mine", "@/data", true, "mine/"},
        FolderCase{"VardoHomeTidied", "@/mine/./x/..//", std::nullopt, false, "mine/"},
        FolderCase{"EmptyVardoHomeIsUnset", "", std::nullopt, true, "bin/"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(ProgramFolderRuleTest, RelativeVardoHomeIsTakenFromTheWorkingFolder) {
  ScopedEnv vh("VARDO_HOME", "rel/folder");
  // The expected path keeps its trailing slash through lexically_normal, and the folder need not
  // exist.
  EXPECT_EQ(chooseProgramFolder("/nowhere"),
            (std::filesystem::current_path() / "rel/folder/").lexically_normal().string());
}

}  // namespace
}  // namespace vardo::test
