// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/DialogFolder.h"

#include "settings/CoTypVar.h"
#include "settings/ProgramFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace vardo::CoTypVar {

// Picks the folder for a file dialog by trying candidates in order and taking the first that
// usable() accepts. rememberDialogFolder() feeds the second candidate, and the home folder is the
// unchecked last resort.
std::string LASTDIALOGFOLDER;

namespace {

namespace fs = std::filesystem;

std::string withSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

std::string folderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  // Keeps the slash: "/a/b.hex" gives "/a/", and a bare file name gives an empty text, which
  // usable() rejects.
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// An existing folder other than the program folder.
bool usable(const std::string& folder) {
  std::error_code ec;
  if (folder.empty() || !fs::is_directory(folder, ec)) return false;
  // Compares the folders themselves, not their spelling, so a symbolic link to the program folder
  // is rejected too.
  return !fs::equivalent(folder, programFolder(), ec);
}

std::string homeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}

}  // namespace

std::string dialogStartFolder() {
  for (const std::string& folder : {folderOf(AKTFILENAME), LASTDIALOGFOLDER, AKTFILEPATH}) {
    if (usable(folder)) return withSlash(folder);
  }
  return withSlash(homeFolder());
}

void rememberDialogFolder(const std::string& path) { LASTDIALOGFOLDER = folderOf(path); }

}  // namespace vardo::CoTypVar
