// SPDX-License-Identifier: GPL-3.0-or-later
#include "SimOptions.h"

#include "settings/CoTypVar.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace vardo::sim {

namespace {

// Turns the argument list into a CommandLine and holds the matching help text. The parser walks
// the arguments once from left to right, lets each option take its value from the next argument,
// and passes that text through small strict converters before it is stored. A converter writes its
// result only on success, so a rejected value never reaches the options, though settings from
// earlier arguments remain in the output after a failure. Numbers are decimal and must fill the
// whole argument: 12x and 0x10 are both refused.
bool toInt(const std::string& s, long long lo, long long hi, long long& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(s.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
  out = v;
  return true;
}

// strtod also accepts words such as nan and inf. The range test is written as a negated
// conjunction because every comparison with NaN is false, so NaN is refused along with 1.5 and
// -0.1. Overflow needs no errno check, as it yields an infinity outside the range.
bool toProbability(const std::string& s, double& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  if (*end != '\0' || !(v >= 0.0 && v <= 1.0)) return false;
  out = v;
  return true;
}

// A code counts as known when the catalogue gives it a flash size above zero.
bool knownProcessor(long long code) { return CoTypVar::GETPROZSIZEINBYTE(int32_t(code)) > 0; }

// Splits TYPE:PROC:VERSION, for example 3:25:7 into type 3, processor 25, version 7. The last
// getline takes the whole remainder, so a fourth field as in 3:25:7:9 leaves 7:9 for toInt, which
// refuses it. A missing field fails in getline itself, and f is left as it was.
bool parseFixture(const std::string& s, FixtureSpec& f) {
  std::istringstream in(s);
  std::string type, proc, version;
  if (!std::getline(in, type, ':') || !std::getline(in, proc, ':') || !std::getline(in, version)) {
    return false;
  }
  long long t = 0, p = 0, v = 0;
  // The version stops at 0xFFFE, so the all-ones 16-bit value 0xFFFF cannot be given.
  if (!toInt(type, 0, 255, t) || !toInt(proc, 0, 255, p) || !toInt(version, 0, 0xFFFE, v)) return false;
  if (!knownProcessor(p)) return false;
  f = {int(t), int(p), int(v)};
  return true;
}

}  // namespace

// The defaults quoted here are plain text, not read from the initializers in Options and
// FaultSpec, so a changed default has to be edited in both places.
std::string usageText() {
  return "Usage: vardo-sim --link PATH [options]\n"
         "Simulated Vardo programmer on a pseudo-terminal; PATH becomes a symlink to it.\n"
         "Serves until killed (SIGINT/SIGTERM); SIGUSR1 prints the timing counters.\n"
         "\n"
         "Programmer:\n"
         "  --firmware-version N     version byte of the firmware (default 50)\n"
         "  --bootloader-version N   version byte of the bootloader (default 3)\n"
         "  --flash-code 38|40       storage flash: 38 = 16 x 128 KiB, 40 = 16 x 512 KiB (default 40)\n"
         "  --slots 4|16             slot scheme at start (default 16)\n"
         "  --identify 164|162|none  answer to the identify command (default 164)\n"
         "  --bootloader             start in the programmer's bootloader\n"
         "Target and fixtures:\n"
         "  --processor CODE         processor code of the target chip (default 25, ATMEGA 128)\n"
         "  --no-target              no chip on the programming cable\n"
         "  --faulty-board N         the Nth board on the cable does not take bit 0 (its verify fails)\n"
         "  --weak-erase ADR         the chip erase leaves the flash byte at ADR as it was (a worn\n"
         "                           cell of the first board; its verify of all pages fails)\n"
         "  SIGUSR2                  takes the board off the cable, or puts the next (blank) one on\n"
         "  --fixture TYPE:PROC:VERSION  a fixture on the DMX line (repeatable)\n"
         "Timing and faults:\n"
         "  --pace                   wire time at 115200 baud 8N2 and device busy times\n"
         "  --drop P                 lose each answer byte with probability P (0..1)\n"
         "  --corrupt P              change each answer byte with probability P (0..1)\n"
         "  --drop-in P              lose each byte from the PC with probability P (0..1)\n"
         "  --corrupt-in P           change each byte from the PC with probability P (0..1)\n"
         "  --delay-ms N             every answer byte N ms later\n"
         "  --silent-after N         answer nothing after N received bytes\n"
         "  --seed N                 seed of the fault dice (default 1)\n"
         "Files:\n"
         "  --log FILE               timestamped traffic in both directions\n"
         "  --state DIR              load the state from DIR at start, save it there at exit\n"
         "                           (target flash, fuses, lock; storage; fixtures; firmware)\n"
         "  --help                   this text\n";
}

// A repeated option overwrites its earlier value, except --fixture, which adds one more fixture
// each time.
bool parseCommandLine(const std::vector<std::string>& args, CommandLine& out, std::string& error) {
  Options& o = out.options;
  for (size_t i = 0; i < args.size(); ++i) {
    // Stays bound to the option's own name after value() moves i on, so the error messages name
    // the option and not its value.
    const std::string& a = args[i];
    // Takes the next argument whatever it looks like: in --link --pace the path becomes --pace,
    // and pacing stays off.
    auto value = [&](std::string& v) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      v = args[++i];
      return true;
    };
    // Returns false so that a branch can set the message and leave with one return statement.
    auto bad = [&](const std::string& v) {
      error = "bad value for " + a + ": " + v;
      return false;
    };
    std::string v;
    long long n = 0;
    // Parsing goes on after this, so an invalid option later in the list still makes the call
    // fail.
    if (a == "--help" || a == "-h") {
      out.help = true;
    } else if (a == "--bootloader") {
      o.startInBootloader = true;
    } else if (a == "--no-target") {
      o.targetAttached = false;
    } else if (a == "--pace") {
      o.pace = true;
    } else if (a == "--link") {
      if (!value(out.linkPath)) return false;
    } else if (a == "--log") {
      if (!value(out.logFile)) return false;
    } else if (a == "--state") {
      if (!value(out.stateDir)) return false;
    } else if (a == "--faulty-board") {
      if (!value(v)) return false;
      // Boards count from 1. The 0 that means no faulty board is only the default and cannot be
      // given here.
      if (!toInt(v, 1, 1000000, n)) return bad(v);
      o.faultyBoard = int(n);
    } else if (a == "--weak-erase") {
      if (!value(v)) return false;
      // The address is read as decimal: the byte at 0x100 is given as 256.
      if (!toInt(v, 0, 0xFFFFFF, n)) return bad(v);
      o.weakEraseCell = n;
    } else if (a == "--processor") {
      if (!value(v)) return false;
      // The range check runs first, so the catalogue is only asked about codes from 0 to 255.
      if (!toInt(v, 0, 255, n) || !knownProcessor(n)) return bad(v);
      o.processor = int(n);
      // Records an explicit choice, which the value alone cannot show: --processor 25 equals the
      // default.
      out.processorGiven = true;
    } else if (a == "--firmware-version" || a == "--bootloader-version") {
      if (!value(v)) return false;
      if (!toInt(v, 0, 255, n)) return bad(v);
      (a == "--firmware-version" ? o.firmwareVersion : o.bootloaderVersion) = int(n);
    } else if (a == "--flash-code") {
      if (!value(v)) return false;
      // Comparing the text admits exactly these two spellings, so stoi below cannot throw.
      if (v != "38" && v != "40") return bad(v);
      o.flashCode = std::stoi(v);
    } else if (a == "--slots") {
      if (!value(v)) return false;
      if (v != "4" && v != "16") return bad(v);
      o.slotCount = std::stoi(v);
    } else if (a == "--identify") {
      if (!value(v)) return false;
      if (v == "164") o.identity = Identity::Vardo;
      else if (v == "162") o.identity = Identity::OtherModel;
      else if (v == "none") o.identity = Identity::Silent;
      else return bad(v);
    } else if (a == "--fixture") {
      if (!value(v)) return false;
      FixtureSpec f;
      if (!parseFixture(v, f)) return bad(v);
      o.fixtures.push_back(f);
      out.fixturesGiven = true;
    } else if (a == "--drop" || a == "--corrupt" || a == "--drop-in" || a == "--corrupt-in") {
      if (!value(v)) return false;
      double p = 0;
      if (!toProbability(v, p)) return bad(v);
      // Binds to the one field that the option names, so the four fault options share the parsing
      // and the range check.
      double& target = a == "--drop"      ? o.faults.dropProbability
                       : a == "--corrupt" ? o.faults.corruptProbability
                       : a == "--drop-in" ? o.faults.dropInProbability
                                          : o.faults.corruptInProbability;
      target = p;
    } else if (a == "--delay-ms") {
      if (!value(v)) return false;
      if (!toInt(v, 0, 60000, n)) return bad(v);
      o.faults.delayMs = int(n);
    } else if (a == "--silent-after") {
      if (!value(v)) return false;
      // 0 is a real setting, silence from the start, and differs from the default -1, which turns
      // the fault off.
      if (!toInt(v, 0, (1LL << 62), n)) return bad(v);
      o.faults.silentAfter = n;
    } else if (a == "--seed") {
      if (!value(v)) return false;
      // Negative seeds are refused, so the cast to unsigned keeps the number as typed.
      if (!toInt(v, 0, (1LL << 62), n)) return bad(v);
      o.faults.seed = uint64_t(n);
    } else {
      error = "unknown option: " + a;
      return false;
    }
  }
  // Checked after the loop so that --link may stand anywhere and --help works without it.
  if (!out.help && out.linkPath.empty()) {
    error = "--link PATH is required";
    return false;
  }
  return true;
}

}  // namespace vardo::sim
