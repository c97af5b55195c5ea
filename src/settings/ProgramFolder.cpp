// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/ProgramFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace vardo {
namespace {

namespace fs = std::filesystem;

// Either empty, which means that the rule decides, or a folder that already ends in '/', so
// programFolder() can return it as it is.
std::string overrideFolder;

// An empty folder becomes "/", the root, so callers that can meet an empty path test for it first.
std::string withSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

// An unset variable and an empty one both come back as an empty string, which lets the callers
// test empty() alone.
std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::string executableFolder() {
  std::error_code ec;
  auto exe = fs::read_symlink("/proc/self/exe", ec);
  // Without a readable /proc/self/exe the working directory stands in for the program's folder.
  if (ec) return withSlash(fs::current_path(ec).string());
  return withSlash(exe.parent_path().string());
}

// $XDG_DATA_HOME when it is an absolute path (a relative one is to be ignored), else
// ~/.local/share; empty when no home folder is known.
std::string userDataFolder() {
  const std::string xdg = environment("XDG_DATA_HOME");
  if (!xdg.empty() && xdg.front() == '/') return withSlash(xdg);
  std::string home = environment("HOME");
  if (home.empty()) {
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) home = pw->pw_dir;
  }
  // Returned before withSlash() sees it, which would turn the missing home into "/.local/share/".
  if (home.empty()) return std::string();
  return withSlash(home) + ".local/share/";
}

std::string chosenFolder() {
  const std::string folder = chooseProgramFolder(executableFolder());
  // A folder that cannot be created shows up as not writable: the read-only-folder warning
  // tells the user, and the program goes on with its defaults.
  std::error_code ec;
  fs::create_directories(folder, ec);
  return folder;
}

}  // namespace

std::string chooseProgramFolder(const std::string& exeFolder) {
  const std::string home = environment("VARDO_HOME");
  if (!home.empty()) {
    std::error_code ec;
    // A relative VARDO_HOME is resolved against the working directory of this moment: "../x/./y"
    // seen from /home/a becomes "/home/x/y/". The normalising works on the text alone and does not
    // follow symbolic links.
    const fs::path absolute = fs::absolute(home, ec);
    return withSlash(ec ? home : absolute.lexically_normal().string());
  }
  std::error_code ec;
  // With the error code, a marker that cannot be checked counts as absent instead of throwing, and
  // the per-user folder is tried next.
  if (fs::exists(withSlash(exeFolder) + kPortableMarker, ec)) return withSlash(exeFolder);
  const std::string data = userDataFolder();
  return data.empty() ? withSlash(exeFolder) : data + "vardo/";
}

std::string programFolder() {
  if (!overrideFolder.empty()) return overrideFolder;
  // Chosen and created once, at the first call without an override. Later changes of the
  // environment or the working directory do not move it, while a folder set beforehand keeps this
  // step from running at all.
  static const std::string folder = chosenFolder();
  return folder;
}

std::string programFile(const std::string& name) { return programFolder() + name; }

void setProgramFolder(const std::string& folder) {
  overrideFolder = folder.empty() ? std::string() : withSlash(folder);
}

std::string programFolderHelp() {
  return "Files: the settings (DefaultW.dat), the journals (HistoryW.TXT, LogW.TXT, PrzFileAssW.TXT),\n"
         "the port map (ComPortsW.TXT), the link log (SioLogW.TXT), the DMX images and the marker qm.txt\n"
         "live in the program folder:\n"
         "  $VARDO_HOME when it is set;\n"
         "  else the folder of the program file when a file vardo.portable lies beside it;\n"
         "  else $XDG_DATA_HOME/vardo (default ~/.local/share/vardo), created at the first start.\n";
}

}  // namespace vardo
