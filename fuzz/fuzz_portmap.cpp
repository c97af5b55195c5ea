// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the COM port map "ComPortsW.TXT". Every port name resolves to a device path (or to
// no port for names that are none); a mapped port's path comes from a line of the file.
#include "FuzzSupport.h"
#include "link/PortMap.h"
#include "settings/ProgramFolder.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace vardo;
  static const bool ready = [] {
    setProgramFolder(fuzz::scratchFolder());
    // Reports of unusable lines are not printed (stderr would set the pace), only checked.
    setPortMapWarning([](const std::string& text) {
      fuzz::check(text.rfind("ComPortsW.TXT line ", 0) == 0, "a report without its file and line");
    });
    return true;
  }();
  (void)ready;
  resetPortMapReports();  // each input starts with nothing reported, as a fresh process does
  fuzz::writeScratch("ComPortsW.TXT", data, size);
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  for (int n = 1; n <= 10; ++n) {
    const std::string path = resolvePortName("COM" + std::to_string(n));
    fuzz::check(!path.empty() && path[0] == '/', "a COM port resolved to no device path");
    fuzz::check(path == "/dev/ttyS" + std::to_string(n - 1) || file.find(path) != std::string_view::npos,
                "a mapped path is not in the file");
  }
  fuzz::check(resolvePortName("COM0").empty() && resolvePortName("COM11").empty(), "a name that is no port resolved");
  fuzz::check(resolvePortName("/dev/x") == "/dev/x", "a path was not used as it is");
  return 0;
}
