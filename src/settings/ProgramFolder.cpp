#include "settings/ProgramFolder.h"

#include <filesystem>
#include <system_error>

namespace vardo {
namespace {

std::string overrideFolder;

std::string withSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

std::string executableFolder() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return withSlash(std::filesystem::current_path(ec).string());
  return withSlash(exe.parent_path().string());
}

}  // namespace

std::string programFolder() {
  if (!overrideFolder.empty()) return overrideFolder;
  static const std::string folder = executableFolder();
  return folder;
}

std::string programFile(const std::string& name) { return programFolder() + name; }

void setProgramFolder(const std::string& folder) {
  overrideFolder = folder.empty() ? std::string() : withSlash(folder);
}

}  // namespace vardo
