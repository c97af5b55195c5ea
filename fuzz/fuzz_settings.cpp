// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the settings file "DefaultW.dat". Any file loads; what it gave is saved and loads
// again to the same values.
#include "FuzzSupport.h"
#include "settings/CoTypVar.h"
#include "settings/CoVarStd.h"
#include "settings/DefaultData.h"
#include "settings/ProgramFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace vardo;
  static const bool ready = [] {
    setProgramFolder(fuzz::scratchFolder());
    return true;
  }();
  (void)ready;
  fuzz::writeScratch(CoTypVar::DEFAULTFILENAME, data, size);
  CoTypVar::LOADDEFAULTDATA();
  const std::vector<std::string> loaded = CoTypVar::defaultDataLines();
  fuzz::check(loaded.size() == CoTypVar::DEFAULTFILELINES, "not 97 values");
  CoTypVar::SAVEDEFAULTDATA();
  CoTypVar::LOADDEFAULTDATA();
  fuzz::check(CoTypVar::defaultDataLines() == loaded, "saved settings load back to other values");
  return 0;
}
