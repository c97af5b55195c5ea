// SPDX-License-Identifier: GPL-3.0-or-later
// vardo-cli probe: checks the connection to the programmer the way every programmer job of the
// program starts (TESTPROGRAMMERREADY) and prints what it reported, with the raw slot directory
// when the programmer's firmware answered.
#include "Command.h"
#include "Options.h"
#include "Plan.h"
#include "PortArg.h"
#include "Report.h"

#include "link/ComRt.h"
#include "protocol/progrout.h"
#include "settings/CoTypVar.h"

#include <cstdio>
#include <string>
#include <vector>

namespace vardo::cli {
namespace {

// The name bytes as they came, with non-printable bytes as \xNN so that a line stays a line.
std::string printableName(const std::string& name) {
  std::string out;
  for (unsigned char c : name) {
    // `c` is unsigned, so bytes from 0x80 up pass unchanged and without a UTF-8 check, unlike in
    // printableText(). A newline becomes \x0A and a backslash \x5C.
    if (c >= 32 && c != 127 && c != '\\') {
      out.push_back(static_cast<char>(c));
    } else {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\x%02X", c);
      out += esc;
    }
  }
  return out;
}

int runProbe(const Command& self, const std::vector<std::string>& args) {
  std::string port;
  for (size_t i = 0; i < args.size(); ++i) {
    // takePortArg() leaves `i` on the value, and the loop then steps past it. If --port is given
    // twice, the last one counts.
    if (!takePortArg(args, i, port)) return usageError(self, "unexpected argument '" + args[i] + "'");
  }
  if (port.empty()) return usageError(self, "--port is required");

  PortLink link;
  std::string error;
  if (!link.use(port, error)) return usageError(self, error);
  // Opened here and not through checkProgrammer(), which closes the link again: the slot directory
  // is read over the same open link.
  ComRt::OPENCOM(CoTypVar::AKTPORT, CoTypVar::BAUD);
  const bool answered = progrout::TESTPROGRAMMERREADY();
  // Filled before the answer is judged, so a probe that fails still reports the port and the
  // programmer state.
  report().fields["port"] = portJson(port);
  report().fields["programmer"] = programmerJson();
  const bool text = !jsonOutput();
  if (text) {
    std::printf("port=%s\ndevice=%s\n", port.c_str(), ComRt::portDevice().c_str());
    std::printf("progrtyp=%d\npgvers=%d\npgblvers=%d\nflashcode=%d\npgfileanz=%d\n", progrout::PROGRTYP,
                progrout::PGVERS, progrout::PGBLVERS, progrout::FLASHCODE, progrout::PGFILEANZ);
  }
  bool directoryRead = false;
  // Only type VARDO is asked for its directory. A bootloader or another model skips this and gets
  // no warning about it below.
  if (answered && progrout::PROGRTYP == progrout::VARDO) {
    directoryRead = progrout::READFILELISTFROMVARDO();
    if (directoryRead) {
      Json slots = Json::array();
      for (size_t i = 0; i < progrout::FLNMRECARY.size(); ++i) {
        const auto& e = progrout::FLNMRECARY[i];
        // Slots count from 1, so entry 0 of the list is slot 1.
        slots.push_back(Json{{"slot", i + 1}, {"vnr", e.VNR}, {"name", e.FN}});
        if (text) std::printf("slot=%zu vnr=%d name=%s\n", i + 1, e.VNR, printableName(e.FN).c_str());
      }
      report().fields["slots"] = slots;
    }
  }
  // The text has to be made before release(), which destroys the link and clears the device path
  // the message draws on.
  const std::string failure = answered ? std::string() : noProgrammerText(port);
  link.release();
  // Pushes the result lines out before anything goes to stderr, so they stay in order when both
  // streams end in one place.
  std::fflush(stdout);

  if (!answered) return fail(failure);
  // An unreadable directory is only a warning: the programmer did answer, so the command still
  // returns kExitOk.
  if (progrout::PROGRTYP == progrout::VARDO && !directoryRead) {
    const std::string warning = say("the slot directory could not be read", "das Verzeichnis der Plaetze war nicht lesbar");
    std::fprintf(stderr, "vardo-cli: %s\n", warning.c_str());
    addMessage("warning", warning);
  }
  return kExitOk;
}

// The handler looks its own entry up by name when it runs, because runProbe() needs the Command
// for its usage errors.
const CommandRegistration probeRegistration{Command{
    "probe", "--port COM1..COM10|DEVICE",
    "synchronise with the programmer and print its type, versions, flash code, slot count and slots",
    [](const std::vector<std::string>& args) { return runProbe(findCommand("probe"), args); }}};

}  // namespace
}  // namespace vardo::cli
