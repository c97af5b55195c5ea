// SPDX-License-Identifier: GPL-3.0-or-later
// `cmake --install` into a temporary DESTDIR, then the installed programs: where they keep their
// files (the per-user folder, the portable marker, VARDO_HOME), their help texts, and the desktop
// entry and metainfo through the desktop's own validators; `make install` and `make uninstall`
// (scripts/install.sh) with and without a DESTDIR; and the Debian package of this build tree.
#include "support/ScriptedUi.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

namespace vardo::test {
namespace {

using ::testing::HasSubstr;
namespace fs = std::filesystem;

struct ShellResult {
  int exitCode = -1;
  std::string out;  // stdout and stderr together
};

// Runs `command` through the shell.
ShellResult shell(const std::string& command) {
  ShellResult r;
  std::FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
  const int status = ::pclose(p);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

bool haveProgram(const std::string& name) { return shell("command -v " + name + " >/dev/null").exitCode == 0; }

std::set<std::string> entries(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// The files every installation holds, relative to the prefix.
const char* const kInstalled[] = {
    "bin/vardo-cli",
    "bin/vardo-sim",
    "share/metainfo/" VARDO_APP_ID ".metainfo.xml",
    "share/applications/" VARDO_APP_ID ".desktop",
    "share/icons/hicolor/scalable/apps/vardo.svg",
    "share/icons/hicolor/16x16/apps/vardo.png",
    "share/icons/hicolor/48x48/apps/vardo.png",
    "share/icons/hicolor/256x256/apps/vardo.png",
    "share/man/man1/vardo.1.gz",
    "share/man/man1/vardo-cli.1.gz",
    "share/man/man1/vardo-sim.1.gz",
    "share/mime/packages/vardo.xml",
    "lib/udev/rules.d/60-vardo.rules",
};

// One installation for all tests of this program: installing copies the large sanitizer builds.
class InstallTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dest_ = new TempDir;
    const ShellResult r = shell("DESTDIR='" + dest_->path() + "' '" CMAKE_COMMAND "' --install '" VARDO_BINARY_DIR
                        "' --prefix /usr");
    installed_ = r.exitCode == 0;
    installLog_ = new std::string(r.out);
  }
  static void TearDownTestSuite() {
    delete dest_;
    delete installLog_;
  }
  void SetUp() override { ASSERT_TRUE(installed_) << *installLog_; }

  static std::string usr(const std::string& name) { return dest_->path() + "/usr/" + name; }
  // The installed vardo-cli with `args`, HOME in the test's folder, the environment otherwise
  // without the variables that choose the program folder.
  ShellResult cli(const std::string& args, const std::string& extraEnv = "") const {
    return shell("env -u VARDO_HOME -u XDG_DATA_HOME HOME='" + home.path() + "' " + extraEnv + " '" +
                 usr("bin/vardo-cli") + "' " + args);
  }

  TempDir home;
  static TempDir* dest_;
  static bool installed_;
  static std::string* installLog_;
};

TempDir* InstallTest::dest_ = nullptr;
bool InstallTest::installed_ = false;
std::string* InstallTest::installLog_ = nullptr;

TEST_F(InstallTest, InstallsTheProgramsAndTheDesktopFiles) {
  for (const char* name : kInstalled) EXPECT_TRUE(fs::is_regular_file(usr(name))) << name;
#ifdef VARDO_HAS_GUI
  EXPECT_TRUE(fs::is_regular_file(usr("bin/vardo")));
#endif
  // The build tree's marker stays behind: an installed program uses the per-user folder.
  EXPECT_FALSE(fs::exists(usr("bin/vardo.portable")));
}

TEST_F(InstallTest, HelpSaysWhereTheFilesAre) {
  const ShellResult r = cli("--help");
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_THAT(r.out, HasSubstr("usage: vardo-cli COMMAND"));
  EXPECT_THAT(r.out, HasSubstr("~/.local/share/vardo"));
  EXPECT_THAT(r.out, HasSubstr("vardo.portable"));
#ifdef VARDO_HAS_GUI
  // Needs no display, not even the offscreen platform of the tests.
  const ShellResult gui =
      shell("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" + usr("bin/vardo") + "' --help");
  EXPECT_EQ(gui.exitCode, 0) << gui.out;
  EXPECT_THAT(gui.out, HasSubstr("usage: vardo [FILE]"));
  EXPECT_THAT(gui.out, HasSubstr("$XDG_DATA_HOME/vardo"));
  EXPECT_EQ(shell("QT_QPA_PLATFORM=offscreen '" + usr("bin/vardo") + "' --bogus").exitCode, 2);
#endif
}

TEST_F(InstallTest, SettingsUseThePerUserFolderAndWriteNothingBesideTheProgram) {
  const auto before = entries(usr("bin"));
  const ShellResult r = cli("settings");
  EXPECT_EQ(r.exitCode, 0) << r.out;
  const std::string folder = home.path() + "/.local/share/vardo/";
  EXPECT_THAT(r.out, HasSubstr("folder=" + folder + "\n"));
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(entries(usr("bin")), before);

  // Once the folder holds settings, they are shown.
  home.write(".local/share/vardo/DefaultW.dat", "3\r\n/x/fw.hex\r\n");
  EXPECT_THAT(cli("settings").out, HasSubstr("1=3\n2=/x/fw.hex\n3=2\n"));

  // $XDG_DATA_HOME moves it.
  EXPECT_THAT(cli("settings", "XDG_DATA_HOME='" + home.path() + "/data'").out,
              HasSubstr("folder=" + home.path() + "/data/vardo/\n"));
}

TEST_F(InstallTest, TheMarkerKeepsTheFilesBesideTheProgramAndVardoHomeWins) {
  const std::string marker = usr("bin/vardo.portable");
  dest_->write("usr/bin/vardo.portable", "");
  const ShellResult portable = cli("settings");
  EXPECT_THAT(portable.out, HasSubstr("folder=" + usr("bin/") + "\n"));
  EXPECT_FALSE(fs::exists(home.path() + "/.local"));

  const ShellResult own = cli("settings", "VARDO_HOME='" + home.path() + "/mine'");
  EXPECT_THAT(own.out, HasSubstr("folder=" + home.path() + "/mine/\n"));
  EXPECT_TRUE(fs::is_directory(home.path() + "/mine"));
  fs::remove(marker);
}

TEST_F(InstallTest, DesktopEntryAndMetainfoPassTheValidators) {
  if (!haveProgram("desktop-file-validate") || !haveProgram("appstreamcli")) {
    GTEST_SKIP() << "desktop-file-validate or appstreamcli missing (scripts/setup-deps.sh installs them)";
  }
  const ShellResult desktop = shell("desktop-file-validate '" + usr("share/applications/" VARDO_APP_ID ".desktop") + "'");
  EXPECT_EQ(desktop.exitCode, 0) << desktop.out;
  EXPECT_EQ(desktop.out, "");
  const ShellResult meta =
      shell("appstreamcli validate --no-net '" + usr("share/metainfo/" VARDO_APP_ID ".metainfo.xml") + "'");
  EXPECT_EQ(meta.exitCode, 0) << meta.out;
}

// Every entry under `root`, relative to it; folders end in '/'.
std::set<std::string> tree(const std::string& root) {
  std::set<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(e.path(), root).string();
    names.insert(e.is_directory() ? name + "/" : name);
  }
  return names;
}

// scripts/install.sh (what `make install` and `make uninstall` run) on this build tree.
ShellResult installScript(const std::string& action, const std::string& prefix, const std::string& destdir) {
  return shell("DESTDIR='" + destdir + "' bash '" VARDO_SOURCE_DIR "/scripts/install.sh' " + action +
               " '" VARDO_BINARY_DIR "' '" + prefix + "'");
}

// Uninstalling leaves the tree under the DESTDIR as it was before the installation, what was
// there already included, and leaves an installation under another DESTDIR alone.
TEST(MakeInstallTest, UninstallRemovesExactlyWhatWasInstalledUnderItsDestdir) {
  TempDir root;
  TempDir other;
  fs::create_directories(root.file("usr/share/applications"));
  fs::create_directories(root.file("usr/bin"));
  root.write("usr/share/applications/other.desktop", "[Desktop Entry]\n");
  root.write("usr/bin/other", "");
  const std::set<std::string> before = tree(root.path());

  ShellResult r = installScript("install", "/usr", root.path());
  ASSERT_EQ(r.exitCode, 0) << r.out;
  r = installScript("install", "/usr", other.path());
  ASSERT_EQ(r.exitCode, 0) << r.out;
  for (const char* name : kInstalled) EXPECT_TRUE(fs::is_regular_file(root.file("usr/") + name)) << name;

  r = installScript("uninstall", "/usr", root.path());
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(tree(root.path()), before);
  for (const char* name : kInstalled) EXPECT_TRUE(fs::is_regular_file(other.file("usr/") + name)) << name;

  r = installScript("uninstall", "/usr", root.path());
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_THAT(r.out, HasSubstr("nothing installed"));
  r = installScript("uninstall", "/usr", other.path());
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(tree(other.path()), std::set<std::string>{});
}

// Into the live system (no DESTDIR) the desktop's caches follow the installation: the file types
// name the menu entry while it is installed and no longer once it is removed.
TEST(MakeInstallTest, WithoutDestdirTheFileTypeCachesFollow) {
  if (!haveProgram("update-desktop-database") || !haveProgram("update-mime-database")) {
    GTEST_SKIP() << "update-desktop-database or update-mime-database missing (scripts/setup-deps.sh installs them)";
  }
  TempDir prefix;
  ShellResult r = installScript("install", prefix.path(), "");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_THAT(prefix.read("share/applications/mimeinfo.cache"), HasSubstr("text/x-ihex=" VARDO_APP_ID ".desktop;"));
  EXPECT_TRUE(fs::is_regular_file(prefix.file("share/mime/text/x-srecord.xml")));

  r = installScript("uninstall", prefix.path(), "");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_FALSE(fs::exists(prefix.file("bin/vardo-cli")));
  EXPECT_FALSE(fs::exists(prefix.file("share/applications/" VARDO_APP_ID ".desktop")));
  EXPECT_THAT(prefix.read("share/applications/mimeinfo.cache"), ::testing::Not(HasSubstr(VARDO_APP_ID)));
  EXPECT_FALSE(fs::exists(prefix.file("share/mime/text/x-srecord.xml")));
}

// The Debian package in `folder` (vardo_<version>_<arch>.deb), or "".
std::string packageIn(const std::string& folder) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("vardo_", 0) == 0 && e.path().extension() == ".deb") return e.path().string();
  }
  return {};
}

// The package debian/rules makes of this build tree (VARDO_PREBUILT: nothing is compiled again),
// from a copy of debian/ and the files it ships: the installation, the doc files and the control
// fields. `make package` builds the same from source with Debian's flags and runs lintian.
TEST(PackageTest, DebianPackageOfThisTreeHoldsTheInstallationAndTheDocs) {
  ASSERT_TRUE(haveProgram("dpkg-buildpackage") && haveProgram("dh"))
      << "dpkg-dev or debhelper missing (scripts/setup-deps.sh installs them)";
  TempDir work;
  const std::string src = work.file("src");
  ShellResult r = shell("mkdir '" + src + "' && tar -C '" VARDO_SOURCE_DIR "' --exclude=debian/vardo"
                        " --exclude=debian/.debhelper --exclude=debian/tmp --exclude=debian/files"
                        " --exclude='debian/*.substvars' --exclude='debian/*.debhelper*' --exclude=debian/debhelper-build-stamp"
                        " -cf - debian README.md examples | tar -C '" + src + "' -xf -");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  r = shell("cd '" + src + "' && env -u VARDO_DEB_DESTDIR -u VARDO_HOMEPAGE VARDO_PREBUILT='" VARDO_BINARY_DIR
            "' DEB_BUILD_OPTIONS='nocheck nostrip noautodbgsym' dpkg-buildpackage -b -us -uc -d");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  const std::string deb = packageIn(work.path());
  ASSERT_FALSE(deb.empty()) << r.out;

  const ShellResult list = shell("dpkg-deb -c '" + deb + "'");
  ASSERT_EQ(list.exitCode, 0) << list.out;
  for (const char* name : kInstalled) EXPECT_THAT(list.out, HasSubstr(std::string(" ./usr/") + name + "\n"));
#ifdef VARDO_HAS_GUI
  EXPECT_THAT(list.out, HasSubstr(" ./usr/bin/vardo\n"));
#endif
  EXPECT_THAT(list.out, ::testing::Not(HasSubstr("vardo.portable")));
  for (const char* doc : {"copyright\n", "changelog.gz\n", "README.md.gz\n", "examples/atmega128-blink.hex\n",
                          "examples/atmega128-serial.hex\n", "examples/fixture-dimmer-v2.hex\n", "examples/VARDO2_V51.hex\n"}) {
    EXPECT_THAT(list.out, HasSubstr(std::string(" ./usr/share/doc/vardo/") + doc));
  }
  const ShellResult copyright =
      shell("dpkg-deb --fsys-tarfile '" + deb + "' | tar -xOf - ./usr/share/doc/vardo/copyright");
  EXPECT_THAT(copyright.out, HasSubstr("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"));
  EXPECT_THAT(copyright.out, HasSubstr("License: GPL-3+"));

  const ShellResult fields =
      shell("dpkg-deb -f '" + deb + "' Package Version Section Maintainer Depends Recommends Homepage");
  EXPECT_THAT(fields.out, HasSubstr("Package: vardo\n"));
  // debian/changelog names the version of the project.
  EXPECT_THAT(fields.out, HasSubstr("Version: " VARDO_VERSION "\n"));
  EXPECT_THAT(fields.out, HasSubstr("Section: electronics\n"));
  EXPECT_THAT(fields.out, HasSubstr("Maintainer: "));
  EXPECT_THAT(fields.out, HasSubstr("Recommends: fonts-liberation, qt6-translations-l10n\n"));
  EXPECT_THAT(fields.out, HasSubstr("Homepage: https://vardo.example.org\n"));
  // Computed from the programs' libraries.
  EXPECT_THAT(fields.out, HasSubstr("libftdi1"));
  EXPECT_THAT(fields.out, HasSubstr("libqt6widgets6"));
}

}  // namespace
}  // namespace vardo::test
