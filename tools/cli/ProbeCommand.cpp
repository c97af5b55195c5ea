// vardo-cli probe: checks the connection to the programmer the way every programmer job of the
// program starts (TESTPROGRAMMERREADY) and prints what it reported, with the raw slot directory
// when the programmer's firmware answered.
#include "Command.h"
#include "Options.h"
#include "PortArg.h"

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
    if (!takePortArg(args, i, port)) return usageError(self, "unexpected argument '" + args[i] + "'");
  }
  if (port.empty()) return usageError(self, "--port is required");

  PortLink link;
  std::string error;
  if (!link.use(port, error)) return usageError(self, error);
  ComRt::OPENCOM(CoTypVar::AKTPORT, CoTypVar::BAUD);
  const bool answered = progrout::TESTPROGRAMMERREADY();
  std::printf("progrtyp=%d\npgvers=%d\npgblvers=%d\nflashcode=%d\npgfileanz=%d\n", progrout::PROGRTYP,
              progrout::PGVERS, progrout::PGBLVERS, progrout::FLASHCODE, progrout::PGFILEANZ);
  bool directoryRead = false;
  if (answered && progrout::PROGRTYP == progrout::VARDO) {
    directoryRead = progrout::READFILELISTFROMVARDO();
    if (directoryRead) {
      for (size_t i = 0; i < progrout::FLNMRECARY.size(); ++i) {
        const auto& e = progrout::FLNMRECARY[i];
        std::printf("slot=%zu vnr=%d name=%s\n", i + 1, e.VNR, printableName(e.FN).c_str());
      }
    }
  }
  link.release();
  std::fflush(stdout);

  if (!answered) {
    std::fprintf(stderr, "vardo-cli: no programmer answered on %s\n", port.c_str());
    return kExitFailed;
  }
  if (progrout::PROGRTYP == progrout::VARDO && !directoryRead) {
    std::fprintf(stderr, "vardo-cli: the slot directory could not be read\n");
  }
  return kExitOk;
}

const CommandRegistration probeRegistration{Command{
    "probe", "--port COM1..COM10|DEVICE",
    "synchronise with the programmer and print its type, versions, flash code, slot count and slots",
    [](const std::vector<std::string>& args) { return runProbe(findCommand("probe"), args); }}};

}  // namespace
}  // namespace vardo::cli
