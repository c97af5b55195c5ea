// SPDX-License-Identifier: GPL-3.0-or-later
// vardo-cli scramble: writes the scrambled variant of an Intel HEX file, the one the Intel HEX
// reader recognises by its marker line.
#include "Command.h"
#include "FileArg.h"
#include "Report.h"

#include "buffer/MemRout.h"
#include "formats/RWFiles.h"
#include "formats/Scramble.h"

#include <cstdio>
#include <string>
#include <vector>

namespace vardo::cli {
namespace {

extern const Command kScramble;

int runScramble(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    if (a.size() > 1 && a[0] == '-') return usageError(kScramble, "unknown option " + a);
  }
  if (args.size() != 2) return usageError(kScramble, "expected INPUT and OUTPUT");
  // The input must be a file the reader accepts; its own message says what is wrong otherwise.
  MemRout::INITMEMROUT();
  std::string message = fileResultText(RWFiles::LOADFILE(args[0], RWFiles::INTSTHEX));
  if (message.empty()) message = fileResultText(RWFiles::scrambleIntelHexFile(args[0], args[1]));
  if (!message.empty()) {
    std::fprintf(stderr, "vardo-cli scramble: %s\n", message.c_str());
    report().exitReason = message;
    addMessage("error", message);
    return kExitFailed;
  }
  return kExitOk;
}

const Command kScramble{"scramble", "INPUT.hex OUTPUT.hex",
                        "write the scrambled variant of an Intel HEX file (it loads as the same image)",
                        runScramble};
const CommandRegistration registerScramble{kScramble};

}  // namespace
}  // namespace vardo::cli
