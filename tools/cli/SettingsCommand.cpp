// SPDX-License-Identifier: GPL-3.0-or-later
// vardo-cli settings [FOLDER]: the 97 values of a folder's "DefaultW.dat", as the program reads
// them. Without FOLDER: the program folder in use, then its values once the file exists.
#include <cstdio>
#include <sys/stat.h>

#include "Command.h"
#include "Options.h"
#include "Report.h"
#include "settings/CoTypVar.h"
#include "settings/CoVarStd.h"
#include "settings/DefaultData.h"
#include "settings/ProgramFolder.h"

namespace vardo::cli {
namespace {

int runSettings(const Command& self, const std::vector<std::string>& args) {
  if (args.size() > 1) return usageError(self, "expected at most one FOLDER");
  const bool inUse = args.empty();
  if (inUse) {
    report().fields["folder"] = programFolder();
    if (!jsonOutput()) std::printf("folder=%s\n", programFolder().c_str());
  } else {
    setProgramFolder(args[0]);
  }
  const std::string path = programFile(CoTypVar::DEFAULTFILENAME);
  CoTypVar::resetState();
  CoVarStd::resetState();
  CoTypVar::setDefaultData();
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    // A FOLDER named on the command line must hold the file (a mistyped folder is no folder
    // of defaults).
    if (!inUse) return fail(say("no settings file ", "keine Einstellungsdatei ") + path);
    // Not a failure: the program starts from these defaults and writes the file at its first end.
    const std::string note = say("no settings file " + path + " yet; these are the defaults the program would use",
                                 "noch keine Einstellungsdatei " + path + "; dies sind die Vorgaben, die das Programm "
                                 "nehmen wuerde");
    std::fprintf(stderr, "vardo-cli: %s\n", note.c_str());
    addMessage("info", note);
    report().fields["defaults"] = true;
  } else if (!CoTypVar::readDefaultDataFile(path)) {
    // Read only: unlike the program's start, a missing or unreadable file is not created.
    return fail(say("cannot read ", "nicht lesbar: ") + path);
  }
  const std::vector<std::string> lines = CoTypVar::defaultDataLines();
  report().fields["file"] = path;
  report().fields["lines"] = lines;
  if (jsonOutput()) return kExitOk;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::printf("%zu=", i + 1);
    std::fwrite(lines[i].data(), 1, lines[i].size(), stdout);  // texts may hold any byte
    std::putchar('\n');
  }
  return kExitOk;
}

Command settingsCommand() {
  Command c;
  c.name = "settings";
  c.usage = "[FOLDER]";
  c.summary =
      "print the 97 values of FOLDER/DefaultW.dat as line=value (missing lines show their defaults); "
      "without FOLDER, first folder=<the program folder in use>, then its values (without a settings file "
      "there, the defaults the program would start from)";
  return c;
}

const CommandRegistration registration{[] {
  Command c = settingsCommand();
  c.run = [](const std::vector<std::string>& args) { return runSettings(settingsCommand(), args); };
  return c;
}()};

}  // namespace
}  // namespace vardo::cli
