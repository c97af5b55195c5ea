// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Shared by the fuzz targets: a scratch folder for the files the code under test reads, and the
// check that stops the run on a finding.
#include <cstddef>
#include <cstdint>
#include <string>

namespace vardo::fuzz {

// A private folder (in /dev/shm when there is one), created at the first call, with a trailing '/'.
const std::string& scratchFolder();
// Writes `size` bytes to scratchFolder() + name and returns the full path.
std::string writeScratch(const std::string& name, const uint8_t* data, std::size_t size);
// Reports `what` and aborts, so that libFuzzer (or the corpus run) records a finding.
[[noreturn]] void fail(const char* what);
inline void check(bool ok, const char* what) {
  if (!ok) fail(what);
}

}  // namespace vardo::fuzz
