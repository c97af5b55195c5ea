// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/StartArgs.h"

#include "settings/ProgramFolder.h"

#include <set>

namespace vardo {

// Turns the command line into a StartArgs record in two passes. withoutToolkitOptions comes first
// and drops the toolkit's options with their values; parseStartArgs then sorts the rest into
// flags, one file and one error text. Both stop looking for options at "--", so the first pass has
// to leave it in place for the second. Usage errors are returned as text, and reporting them is
// left to the caller.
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
      // The scan goes on after an error, but the first text is kept. A lone "-" fails the length
      // test and is taken as the file name.
      if (out.error.empty()) out.error = "unknown option '" + a + "'";
    } else if (out.file.empty()) {
      out.file = a;
    } else if (out.error.empty()) {
      out.error = "only one FILE can be opened";
    }
  }
  return out;
}

std::vector<std::string> withoutToolkitOptions(const std::vector<std::string>& args) {
  // The options QGuiApplication and QApplication take, with and without a value.
  static const std::set<std::string> kWithValue = {
      "platform", "platformpluginpath", "platformtheme", "plugin", "qmljsdebugger", "style",
      "stylesheet", "session", "display", "geometry", "title", "name", "qwindowgeometry",
      "qwindowicon", "qwindowtitle", "qwindowscreen", "visual", "fn", "font", "bg", "background",
      "fg", "foreground", "btn", "button", "im", "inputstyle", "cmap", "ncols"};
  static const std::set<std::string> kFlags = {"reverse", "widgetcount", "nograb", "dograb", "sync",
                                               "testability", "noxim"};
  std::vector<std::string> out;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--") {
      out.insert(out.end(), args.begin() + std::ptrdiff_t(i), args.end());
      break;
    }
    // An argument without a leading dash gives an empty name, which is in neither set, so it is
    // kept.
    std::string name = a.rfind("--", 0) == 0 ? a.substr(2) : a.rfind('-', 0) == 0 ? a.substr(1) : std::string();
    if (const auto eq = name.find('='); eq != std::string::npos) name.resize(eq);
    if (kFlags.count(name)) continue;
    if (kWithValue.count(name)) {
      // "-style=fusion" carries its value, while "-style fusion" needs the next argument skipped
      // too. As the last argument it only moves the index past the end, which finishes the loop.
      if (a.find('=') == std::string::npos) ++i;  // the value follows
      continue;
    }
    out.push_back(a);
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
