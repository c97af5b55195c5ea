// SPDX-License-Identifier: GPL-3.0-or-later
#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace vardo::fuzz {

// Serves one scratch folder per process: the first call creates it, later writes reuse it, and a
// failed open or short write aborts through fail().
const std::string& scratchFolder() {
  static const std::string folder = [] {
    std::string base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::filesystem::temp_directory_path().string();
    std::string pattern = base + "/vardo-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) fail("cannot create the scratch folder");
    // Static, as the captureless exit handler needs it; built before the handler is registered, so
    // destroyed after it runs.
    static std::string made = pattern;
    std::atexit([] { std::filesystem::remove_all(made); });
    return pattern + "/";
  }();
  return folder;
}

std::string writeScratch(const std::string& name, const uint8_t* data, std::size_t size) {
  const std::string path = scratchFolder() + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) fail("cannot write a scratch file");
  // With size 0 the file is still left empty, since "wb" truncated it.
  if (size > 0 && std::fwrite(data, 1, size, f) != size) fail("cannot write a scratch file");
  std::fclose(f);
  return path;
}

void fail(const char* what) {
  std::fprintf(stderr, "fuzz finding: %s\n", what);
  std::fflush(stderr);
  // abort() skips atexit handlers, so the scratch folder outlives a finding.
  std::abort();
}

}  // namespace vardo::fuzz
