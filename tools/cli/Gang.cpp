// SPDX-License-Identifier: GPL-3.0-or-later
// vardo-cli gang: several programmers on one PC, board after board on each, from one command.
// Every bay (one --port) is a `vardo-cli program --repeat` of its own, started from this very
// program file in a process group of its own, that reports what it does as an event stream
// (one JSON line per event on a pipe); the supervisor of the core (production/GangSupervisor)
// runs them, as it does for the desktop program's production window. The gang shows the streams
// as one live view (a row per bay, redrawn in place on a terminal), plain lines or JSON lines,
// forwards Ctrl-C, SIGTERM and SIGHUP to the bays, and ends when every bay has ended. Serial numbers stay unique because
// every bay reserves its numbers under the lock on the program folder's settings file; the
// production record takes every bay's lines under its own lock.
#include "BoardLoop.h"
#include "CancelSignal.h"
#include "Command.h"
#include "ConsoleUi.h"
#include "GangRow.h"
#include "Options.h"
#include "PortArg.h"
#include "Report.h"
#include "StoreArg.h"

#include "production/GangSupervisor.h"

#include "settings/CoTypVar.h"
#include "settings/CoVarStd.h"
#include "settings/SerialNumbers.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vardo::cli {
namespace {

using SteadyClock = std::chrono::steady_clock;

// The live view is drawn again at most this often.
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

using production::Bay;
using production::BayActivity;
using production::GangSupervisor;

int wakeRead = -1, wakeWrite = -1;
volatile sig_atomic_t signalsSeen = 0;

extern "C" void onGangSignal(int) {
  signalsSeen = signalsSeen + 1;
  const char byte = 1;
  ssize_t n = ::write(wakeWrite, &byte, 1);
  (void)n;
}

// --port PORT[:STATION]: a station number after the last ':' when all of it is digits.
bool splitPort(const std::string& value, Bay& bay, std::string& error) {
  bay.port = value;
  const size_t colon = value.rfind(':');
  if (colon != std::string::npos && colon + 1 < value.size() &&
      value.find_first_not_of("0123456789", colon + 1) == std::string::npos) {
    bay.port = value.substr(0, colon);
    bay.station = parseNumber(value.substr(colon + 1), 10, 1, CoTypVar::MAXBLPGNR);
    if (!bay.station) {
      error = "the station of --port " + value + " takes 1..99";
      return false;
    }
  }
  if (bay.port.empty()) {
    error = "--port takes COM1..COM10 or a device path, optionally followed by :STATION";
    return false;
  }
  return true;
}

// What a bay does while no board is in hand, as its row says it ("" before anything is known).
std::string activityText(const Bay& bay) {
  switch (bay.activity) {
    case BayActivity::Starting: return {};
    case BayActivity::FirstBoard: return say("waiting for the first board", "warte auf die erste Platine");
    // The row has a shorter text than the line where it shares its 80 columns with the port and
    // the counts.
    case BayActivity::AlreadyProgrammed:
      return say("already programmed (" + bay.activitySerial + "): take it off",
                 "schon programmiert (" + bay.activitySerial + "): abnehmen");
    case BayActivity::StillOn: return say("board still on the cable? take it off", "Platine noch am Kabel? abnehmen");
    case BayActivity::Removal: return say("take the board off, put the next one on", "Platine ab, die naechste anschliessen");
    case BayActivity::NextBoard: return say("no board; waiting for the next one", "keine Platine; warte auf die naechste");
    case BayActivity::StoreLost: return say("waiting for the store", "warte auf den Speicher");
    case BayActivity::StoreBack: return say("the store answers again", "der Speicher antwortet wieder");
    case BayActivity::ProgrammerLost: return say("the programmer does not answer", "der Programmer antwortet nicht");
    case BayActivity::ProgrammerBack: return say("the programmer answers again", "der Programmer antwortet wieder");
    case BayActivity::LoopEnded: return say("loop ended", "Schleife beendet");
  }
  return {};
}

// The last board's result as the row and the lines say it.
std::string lastText(const Bay& bay) {
  if (!bay.last) return {};
  const production::BayResult& r = *bay.last;
  std::string text = boardLineText(r.board, r.serial, r.passed, r.timeMs);
  if (!r.passed && !r.info.empty()) text += " (" + r.info + ")";
  return text;
}

class Gang : public GangSupervisor::Listener {
 public:
  enum class Mode { Live, Plain, Json };

  Gang(std::vector<Bay> bays, Mode mode) : supervisor_("/proc/self/exe", std::move(bays)), mode_(mode) {
    supervisor_.setListener(this);
  }

  // Runs every bay to its end; the gang's exit code.
  int run(const std::vector<std::string>& commonArgs);

  void bayStarted(Bay& bay) override;
  void bayEvent(Bay& bay, const Json& e) override;
  void bayMessage(Bay& bay, const std::string& line) override;
  void bayEnded(Bay& bay) override;

 private:
  void handleSignals();
  void show(const Bay* bay, const Json& e, const std::string& line);
  void note(const std::string& line);
  void draw(bool force);
  std::string row(const Bay& bay, size_t portWidth, size_t width) const;
  std::string totalRow() const;
  bool bayOk(const Bay& bay) const;
  Json bayJson(const Bay& bay) const;
  int finish();

  GangSupervisor supervisor_;
  std::vector<Bay>& bays_ = supervisor_.bays();
  Mode mode_;
  int handledSignals_ = 0;
  bool cancelled_ = false;
  SteadyClock::time_point started_ = SteadyClock::now();
  SteadyClock::time_point drawn_{};
  std::vector<std::string> pendingNotes_;  // lines to print above the live view
  size_t drawnRows_ = 0;
  bool dirty_ = true;
};

void Gang::show(const Bay* bay, const Json& e, const std::string& line) {
  if (mode_ == Mode::Json) {
    Json j = Json::object();
    if (bay) {
      j["bay"] = bay->number;
      j["port"] = bay->port;
    }
    for (const auto& [key, value] : e.items()) j[key] = value;
    std::printf("%s\n", j.dump(-1, ' ', false, Json::error_handler_t::replace).c_str());
    std::fflush(stdout);
    return;
  }
  if (line.empty()) return;
  note(bay ? bay->port + ": " + line : line);
}

void Gang::note(const std::string& line) {
  if (mode_ == Mode::Live) {
    pendingNotes_.push_back(line);
    dirty_ = true;
  } else if (mode_ == Mode::Plain) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  }
}

void Gang::bayEvent(Bay& bay, const Json& e) {
  const std::string kind = e.value("event", "");
  std::string line;
  dirty_ = true;
  if (kind == "board") {
    line = say("board ", "Platine ") + std::to_string(bay.board) + say(": programming", ": wird programmiert");
  } else if (kind == "serial") {
    line = say("board ", "Platine ") + std::to_string(bay.board) + say(": serial ", ": Seriennummer ") + bay.serial;
  } else if (kind == "step") {
    if (bay.step != bay.previousStep && !bay.step.empty()) line = bay.step;
  } else if (kind == "result") {
    line = lastText(bay);
  } else if (kind == "waiting") {
    if (bay.activity == BayActivity::AlreadyProgrammed) {
      line = say("board already programmed (serial " + bay.activitySerial + "): take it off",
                 "Platine schon programmiert (Seriennummer " + bay.activitySerial + "): abnehmen");
    } else if (bay.activity == BayActivity::StillOn) {
      line = activityText(bay);
    } else if (bay.activity == BayActivity::Removal) {
      line = say("take the board off and put the next one on", "Platine abnehmen und die naechste anschliessen");
    } else {
      line = say("no board on the cable; waiting for the next one", "keine Platine am Kabel; warte auf die naechste");
    }
  } else if (kind == "store_lost") {
    line = activityText(bay) + " (" + bay.storeReason + ")";
  } else if (kind == "store_back" || kind == "programmer_lost" || kind == "programmer_back") {
    line = activityText(bay);
  } else if (kind == "summary") {
    line = boardsSummaryText(bay.passed, bay.failed);
  }
  // The live view's rows show the board in hand; above them scroll only results and troubles.
  const bool scrolls = kind == "result" || kind == "summary" || kind == "programmer_lost" ||
                       kind == "programmer_back" || kind == "store_lost" || kind == "store_back";
  show(&bay, e, mode_ == Mode::Live && !scrolls ? std::string() : line);
}

void Gang::bayMessage(Bay& bay, const std::string& line) {
  show(&bay, Json{{"event", "message"}, {"text", line.substr(std::strlen("vardo-cli: "))}}, line);
}

void Gang::bayStarted(Bay& bay) {
  show(&bay, Json{{"event", "started"}, {"pid", bay.pid}, {"station", bay.station ? Json(*bay.station) : Json(nullptr)}},
       std::string());
}

void Gang::handleSignals() {
  char drain[64];
  while (::read(wakeRead, drain, sizeof drain) > 0) {
  }
  while (handledSignals_ < signalsSeen) {
    ++handledSignals_;
    std::string text;
    if (handledSignals_ == 1) {
      text = say("stopping after the boards in hand; Ctrl-C again to cancel them",
                 "halte nach den Platinen in Arbeit an; Strg-C noch einmal bricht sie ab");
      show(nullptr, Json{{"event", "stopping"}}, text);
    } else if (handledSignals_ == 2) {
      cancelled_ = true;
      text = say("cancelling the boards in hand at their next safe point",
                 "breche die Platinen in Arbeit am naechsten sicheren Punkt ab");
      show(nullptr, Json{{"event", "cancelling"}}, text);
    }
    if (mode_ == Mode::Json) std::fprintf(stderr, "vardo-cli: %s\n", text.c_str());
    supervisor_.interrupt();
  }
}

int Gang::run(const std::vector<std::string>& commonArgs) {
  supervisor_.start(commonArgs);
  while (supervisor_.running()) {
    supervisor_.pump(int(kRedrawEvery.count()), wakeRead, [](void* gang) { static_cast<Gang*>(gang)->handleSignals(); },
                     this);
    draw(false);
  }
  return finish();
}

std::string Gang::row(const Bay& bay, size_t portWidth, size_t width) const {
  BayRowText r;
  r.port = bay.port;
  if (bay.device != bay.port) r.device = bay.device;
  if (bay.station) r.station = "#" + std::to_string(*bay.station);
  r.counts = say("passed ", "bestanden ") + std::to_string(bay.passed) + say(" failed ", " fehlgeschlagen ") +
             std::to_string(bay.failed);
  if (!bay.running()) {
    r.activity = bay.exitCode == 0 ? say("done", "fertig")
                 : bay.signal      ? say("ended by signal ", "durch Signal beendet: ") + std::to_string(bay.signal)
                                   : say("ended with exit code ", "beendet mit Code ") + std::to_string(bay.exitCode);
  } else if (bay.inHand) {
    r.board = say("board ", "Platine ") + std::to_string(bay.board);
    r.serial = bay.serial;
    r.activity = bay.step;
    if (bay.percent >= 0) r.percent = std::to_string(bay.percent) + " %";
  } else {
    const std::string activity = activityText(bay);
    r.activity = activity.empty() ? say("starting", "startet") : activity;
  }
  if (bay.last) r.last = say("last: ", "zuletzt: ") + lastText(bay);
  return layOutBayRow(r, portWidth, width);
}

std::string Gang::totalRow() const {
  int64_t passed = 0, failed = 0;
  for (const Bay& bay : bays_) {
    passed += bay.passed;
    failed += bay.failed;
  }
  const double hours = std::chrono::duration<double>(SteadyClock::now() - started_).count() / 3600.0;
  char rate[32];
  std::snprintf(rate, sizeof rate, "%.0f", hours > 0 ? double(passed + failed) / hours : 0.0);
  std::string text = say("total", "gesamt") + say("  passed ", "  bestanden ") + std::to_string(passed) +
                     say(" failed ", " fehlgeschlagen ") + std::to_string(failed) +
                     say("  boards per hour ", "  Platinen pro Stunde ") + rate;
  if (handledSignals_ == 1) text += say("  (stopping after the boards in hand)", "  (halte nach den Platinen in Arbeit an)");
  if (cancelled_) text += say("  (cancelling)", "  (breche ab)");
  return text;
}

void Gang::draw(bool force) {
  if (mode_ != Mode::Live) return;
  const auto now = SteadyClock::now();
  if (!force && (!dirty_ || now - drawn_ < kRedrawEvery)) return;
  drawn_ = now;
  dirty_ = false;
  winsize ws{};
  const size_t width = ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 1 ? ws.ws_col - 1 : 199;
  size_t portWidth = 0;
  for (const Bay& bay : bays_) portWidth = std::max(portWidth, textColumns(bay.port));
  std::string out;
  if (drawnRows_ > 0) out += "\033[" + std::to_string(drawnRows_) + "A";
  for (const std::string& line : pendingNotes_) out += "\r\033[K" + line + "\n";
  pendingNotes_.clear();
  // A row longer than the terminal would wrap and spoil the count of rows to go up.
  auto add = [&](const std::string& text) { out += "\r\033[K" + cutToColumns(text, width) + "\n"; };
  for (const Bay& bay : bays_) add(row(bay, portWidth, width));
  add(totalRow());
  drawnRows_ = bays_.size() + 1;
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
}

bool Gang::bayOk(const Bay& bay) const {
  // A bay that ended without its summary (killed, crashed) or with an error failed, whatever
  // its boards did; one that stopped on Ctrl-C with every board passed did not.
  const bool stopped = handledSignals_ > 0 && (bay.exitCode == kExitCancelled || bay.signal == SIGINT) && !bay.inHand;
  return bay.failed == 0 && !bay.inHand && (bay.exitCode == kExitOk || stopped);
}

Json Gang::bayJson(const Bay& bay) const {
  return Json{{"bay", bay.number},
              {"port", bay.port},
              {"station", bay.station ? Json(*bay.station) : Json(nullptr)},
              {"device", bay.device},
              {"passed", bay.passed},
              {"failed", bay.failed},
              {"board_in_hand", bay.inHand ? Json(bay.board) : Json(nullptr)},
              {"serial_in_hand", bay.inHand && !bay.serial.empty() ? Json(bay.serial) : Json(nullptr)},
              {"exit_code", bay.exitCode >= 0 ? Json(bay.exitCode) : Json(nullptr)},
              {"signal", bay.signal ? Json(bay.signal) : Json(nullptr)},
              {"result", bayOk(bay) ? "pass" : "fail"}};
}

void Gang::bayEnded(Bay& bay) {
  dirty_ = true;
  std::string line;
  if (!bayOk(bay) && !bay.summary) {
    const std::string how = bay.exitCode >= 0 ? say("exit code ", "Code ") + std::to_string(bay.exitCode)
                                              : say("killed by signal ", "durch Signal beendet: ") + std::to_string(bay.signal);
    const std::string lastKnown = bay.inHand ? say("board ", "Platine ") + std::to_string(bay.board) +
                                                   (bay.serial.empty() ? "" : " " + bay.serial) +
                                                   (bay.step.empty() ? "" : ": " + bay.step)
                                             : activityText(bay);
    line = say("ended without finishing (", "ohne Abschluss beendet (") + how + ")" +
           (lastKnown.empty() ? "" : say("; last known: ", "; zuletzt: ") + lastKnown);
  }
  const Json j = bayJson(bay);
  show(&bay, Json{{"event", "ended"}, {"result", j["result"]}, {"exit_code", j["exit_code"]}, {"signal", j["signal"]},
                  {"board_in_hand", j["board_in_hand"]}, {"serial_in_hand", j["serial_in_hand"]}},
       line);
}

int Gang::finish() {
  int64_t passed = 0, failed = 0;
  bool allPassed = true, usage = false;
  Json bays = Json::array();
  for (Bay& bay : bays_) {
    passed += bay.passed;
    failed += bay.failed;
    if (bay.exitCode == kExitUsage) usage = true;
    allPassed = allPassed && bayOk(bay);
    bays.push_back(bayJson(bay));
  }
  draw(true);
  report().fields["bays"] = bays;
  report().fields["summary"] = Json{{"boards", passed + failed}, {"passed", passed}, {"failed", failed}};
  const std::string summary = boardsSummaryText(passed, failed);
  addMessage("result", summary);
  if (mode_ == Mode::Plain) std::printf("%s\n", summary.c_str());
  if (mode_ == Mode::Json) show(nullptr, Json{{"event", "summary"}, {"boards", passed + failed}, {"passed", passed}, {"failed", failed}}, "");
  std::fflush(stdout);
  if (cancelled_) {
    std::fprintf(stderr, "vardo-cli: cancelled\n");
    report().exitReason = "cancelled";
    return kExitCancelled;
  }
  if (usage) {
    for (const Bay& bay : bays_) {
      if (bay.exitCode != kExitUsage) continue;
      for (const auto& m : bay.messages) {
        if (m.rfind("vardo-cli: ", 0) == 0 && m.find("usage:") == std::string::npos) {
          return usageError(findCommand("gang"), m.substr(11));
        }
      }
    }
    return usageError(findCommand("gang"), "usage error");
  }
  // Stopped by Ctrl-C, SIGTERM or SIGHUP: 130, as a board loop of program says it.
  if (handledSignals_ > 0) {
    if (!allPassed) addMessage("error", say("not every board passed", "nicht jede Platine bestanden"));
    std::fprintf(stderr, "vardo-cli: %s\n", say("stopped", "gestoppt").c_str());
    report().exitReason = "stopped";
    return kExitCancelled;
  }
  if (!allPassed) return fail(say("not every board passed", "nicht jede Platine bestanden"));
  return kExitOk;
}

// --repeat [N] as program takes it (0: until Ctrl-C); the value stays as given.
bool takeRepeatArg(std::vector<std::string>& args, size_t& i, std::string& repeat) {
  if (args[i] == "--repeat") {
    repeat = "--repeat";
    if (i + 1 < args.size() && !args[i + 1].empty() &&
        args[i + 1].find_first_not_of("0123456789") == std::string::npos) {
      repeat = "--repeat=" + args[++i];
    }
    return true;
  }
  if (args[i].rfind("--repeat=", 0) == 0) {
    repeat = args[i];
    return true;
  }
  return false;
}

int runGang(std::vector<std::string> args) {
  const Command& cmd = findCommand("gang");
  std::vector<Bay> bays;
  std::vector<std::string> passOn{"program"};
  std::string repeat = "--repeat", error;
  std::optional<int32_t> station, serial;
  bool sawFile = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string value;
    auto valueOf = [&](const char* name) {
      const std::string n(name);
      if (a == n) {
        if (i + 1 >= args.size()) {
          error = n + " needs a value";
          return false;
        }
        value = args[++i];
        return true;
      }
      if (a.rfind(n + "=", 0) == 0) {
        value = a.substr(n.size() + 1);
        return true;
      }
      return false;
    };
    if (takeRepeatArg(args, i, repeat)) continue;
    if (valueOf("--port")) {
      Bay bay;
      if (!splitPort(value, bay, error)) return usageError(cmd, error);
      bay.number = int(bays.size()) + 1;
      for (const Bay& other : bays) {
        if (other.port == bay.port) return usageError(cmd, "--port " + bay.port + " is given twice");
      }
      bays.push_back(std::move(bay));
    } else if (valueOf("--station")) {
      station = parseNumber(value, 10, 1, CoTypVar::MAXBLPGNR);
      if (!station) return usageError(cmd, "--station takes 1..99");
    } else if (valueOf("--serial")) {
      serial = parseNumber(value, 10, 0, CoTypVar::MAXBLSERNR);
      if (!serial) return usageError(cmd, "--serial takes 0..999999");
    } else if (!error.empty()) {
      return usageError(cmd, error);
    } else {
      if (a.rfind("--", 0) != 0) sawFile = true;
      passOn.push_back(a);
    }
  }
  if (!error.empty()) return usageError(cmd, error);
  if (bays.empty()) return usageError(cmd, "give each programmer's port with --port (one per bay)");
  if (!sawFile) return usageError(cmd, "one image FILE is required");
  for (Bay& bay : bays) {
    if (!bay.station) bay.station = station;
  }
  // What a bay would refuse is refused once, here, before any bay starts or reserves a number:
  // a port that is no device, the same device under two names, a record or store that cannot
  // take boards, an image that does not fit.
  for (Bay& bay : bays) {
    bay.device = resolvedPortDevice(bay.port);
    if (bay.device.empty()) return fail(noSuchPortText(bay.port));
    for (const Bay& other : bays) {
      if (&other != &bay && other.number < bay.number && other.device == bay.device) {
        return usageError(cmd, "--port " + other.port + " and --port " + bay.port + " name the same device " +
                                   bay.device);
      }
    }
  }
  if (const int code = checkProgramImage({passOn.begin() + 1, passOn.end()}, cmd); code != kExitOk) return code;
  {
    ConsoleUi ui;
    const ConsoleUiScope scope(ui);
    loadProgramSettings();
    std::map<std::string, std::string> values;
    bool force = false;
    for (size_t i = 1; i < passOn.size(); ++i) {
      for (const char* name : {"--store", "--pool", "--record"}) {
        if (passOn[i] == name && i + 1 < passOn.size()) values[name] = passOn[i + 1];
        if (passOn[i].rfind(std::string(name) + "=", 0) == 0) values[name] = passOn[i].substr(std::strlen(name) + 1);
      }
      force = force || passOn[i] == "--force";
    }
    StoreChoice store;
    if (!takeStoreOptions(values, store, error)) return usageError(cmd, error);
    if (const std::string refusal = store.store->check(); !refusal.empty()) return fail(refusal);
    // --serial sets the next number once, before any bay reserves one: the program folder's
    // counter, or the store's pool (upward only unless --force).
    if (serial && store.conninfo.empty()) {
      CoTypVar::setSerialNumberByHand(*serial);
      saveProgramSettings();
    } else if (serial) {
      if (const std::string refusal = store.store->setNext(*serial, force); !refusal.empty()) return fail(refusal);
    }
  }
  passOn.push_back(repeat);
  passOn.insert(passOn.end(), {"--lang", cliLanguage() == CoVarStd::DEUTSCH ? "de" : "en"});
  if (jsonOutput()) report().oneLine = true;

  int wake[2];
  if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) return fail(std::strerror(errno));
  wakeRead = wake[0];
  wakeWrite = wake[1];
  struct sigaction sa {};
  sa.sa_handler = onGangSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &sa, nullptr);

  const Gang::Mode mode = jsonOutput() ? Gang::Mode::Json
                          : ::isatty(STDOUT_FILENO) ? Gang::Mode::Live
                                                    : Gang::Mode::Plain;
  Gang gang(std::move(bays), mode);
  return gang.run(passOn);
}

// gang's own options, then those of program that every bay takes from the gang's command line:
// all but the ones the gang sets per bay or once for all bays.
std::string gangOptionsHelp() {
  std::string text =
      "  --port PORT[:STATION]  one bay's programmer: COM1..COM10 or a device path, one --port per\n"
      "                      bay; a number 1..99 after the last ':' is that bay's station\n"
      "  --repeat [N]        N boards on every bay (without N, as without --repeat: until Ctrl-C)\n"
      "  --station N         the station (1..99) of every bay whose --port names none\n"
      "  --serial N          the next serial number (0..999999), set once before any bay starts\n"
      "                      (with --store in the pool, upward only unless --force)\n"
      "Passed on to every bay's program --repeat:\n";
  const std::string& program = programOptionsHelp();
  bool keep = true;
  for (size_t at = 0; at < program.size();) {
    const size_t end = program.find('\n', at) + 1;
    const std::string line = program.substr(at, end - at);
    at = end;
    // An entry starts "  -"; its further lines are indented deeper.
    if (line.rfind("  -", 0) == 0) {
      keep = true;
      for (const char* own : {"--port ", "--repeat ", "--station ", "--serial "}) {
        keep = keep && line.rfind(std::string("  ") + own, 0) != 0;
      }
    }
    if (keep) text += line;
  }
  return text;
}

const CommandRegistration gangRegistration{Command{
    "gang",
    "FILE --port PORT[:STATION] --port PORT[:STATION] ... [--repeat [N]] [--station N] [--serial N] "
    "[--record FILE] [--operator NAME] [the other options of program]",
    "program boards on several programmers at once, one board loop per --port (each with its own station "
    "number after ':' if wanted); one live view, one production record; exit 0 only when every board passed",
    runGang, gangOptionsHelp()}};

}  // namespace
}  // namespace vardo::cli
