// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/StartArgs.h"

#include "settings/ProgramFolder.h"

namespace vardo {

StartArgs parseStartArgs(const std::vector<std::string>& args) {
  StartArgs out;
  bool options = true;
  for (const std::string& a : args) {
    if (options && a == "--") {
      options = false;
    } else if (options && (a == "--help" || a == "-h")) {
      out.help = true;
    } else if (options && a == "--version") {
      out.version = true;
    } else if (options && a.size() > 1 && a[0] == '-') {
      if (out.error.empty()) out.error = "unknown option '" + a + "'";
    } else if (out.file.empty()) {
      out.file = a;
    } else if (out.error.empty()) {
      out.error = "only one FILE can be opened";
    }
  }
  return out;
}

std::string startHelp() {
  return "usage: vardo [FILE]\n"
         "       vardo --help | --version\n"
         "\n"
         "The desktop program of the Vardo2/Vardo3 device programmer. FILE, when given, becomes the\n"
         "current image as if chosen with Open: .hex is read as Intel HEX, .s19/.s28/.s37/.srec/.mot\n"
         "as Motorola S-records, .bin as binary; any other file in the format remembered for it.\n"
         "Qt's own options (-platform, -style, ...) are accepted too.\n"
         "\n" +
         programFolderHelp() +
         "\n"
         "Exit codes: 0 normal end, 2 usage error.\n";
}

}  // namespace vardo
