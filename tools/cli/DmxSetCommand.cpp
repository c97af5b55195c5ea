// SPDX-License-Identifier: GPL-3.0-or-later
// vardo-cli dmx-set: puts DMX channel values on the programmer's DMX output and keeps them there
// until the process gets SIGINT or SIGTERM; then the output goes off and the command ends cleanly.
#include "Command.h"
#include "Options.h"
#include "Plan.h"
#include "PortArg.h"
#include "Report.h"

#include "faderdesk/DmxSet.h"
#include "protocol/progrout.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

namespace vardo::cli {
namespace {

// Holds the number of the stop signal that came, 0 while none has. The handler gets no object, so
// the value has to be global, and volatile sig_atomic_t is the type a handler may write while
// other code reads it.
volatile std::sig_atomic_t stopSignal = 0;

extern "C" void onStopSignal(int signal) { stopSignal = signal; }

// SIGINT and SIGTERM set stopSignal while this lives; they are blocked outside the wait, so that
// one arriving before the wait is not lost.
class StopSignals {
 public:
  StopSignals() {
    // Cleared before the handlers go in, so that a signal remembered from an earlier object does
    // not end this wait at once.
    stopSignal = 0;
    struct sigaction sa {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, &oldInt_);
    sigaction(SIGTERM, &sa, &oldTerm_);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    // The handlers are in place before the block, so a signal in between runs onStopSignal instead
    // of the default action. From here on the two signals stay pending until wait() lets them in;
    // oldMask_ keeps the caller's mask.
    sigprocmask(SIG_BLOCK, &set, &oldMask_);
  }
  ~StopSignals() {
    // The mask goes back before the handlers: a stop signal still pending is then delivered to
    // onStopSignal. The other way round it would meet the old action, which by default ends the
    // process.
    sigprocmask(SIG_SETMASK, &oldMask_, nullptr);
    sigaction(SIGINT, &oldInt_, nullptr);
    sigaction(SIGTERM, &oldTerm_, nullptr);
  }
  // Handlers and mask belong to the process; a copy would restore them a second time.
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Returns when SIGINT or SIGTERM has come (at once when one came already).
  void wait() {
    // sigsuspend swaps this mask in and sleeps as one step, so no signal can slip between the test
    // of stopSignal and the sleep. Other handled signals wake it too, hence the loop.
    sigset_t waitMask = oldMask_;
    sigdelset(&waitMask, SIGINT);
    sigdelset(&waitMask, SIGTERM);
    while (stopSignal == 0) sigsuspend(&waitMask);
  }

 private:
  struct sigaction oldInt_ {};
  struct sigaction oldTerm_ {};
  sigset_t oldMask_{};
};

std::string bootloaderText(const std::string& port) {
  return say("the programmer on " + port + " runs its bootloader, which has no DMX output",
             "der Programmer an " + port + " laeuft in seinem Bootloader, der keinen DMX-Ausgang hat");
}

// --dry-run: the programmer checked, the values it would put on the line as the plan.
int dryRun(const std::string& port, bool clear, const std::vector<UFaderPult::DmxValue>& values) {
  if (!checkProgrammer(port)) return fail(noProgrammerText(port));
  if (progrout::PROGRTYP != progrout::VARDO) return fail(bootloaderText(port));
  planPortAndProgrammer(port);
  std::string list;
  Json json = Json::array();
  for (const auto& v : values) {
    // Each value adds a blank and CH=VALUE: channel 1 at 255 and channel 7 at 0 give " 1=255 7=0",
    // in the order of the command line.
    list += " " + std::to_string(v.channel) + "=" + std::to_string(v.value);
    json.push_back(Json{{"channel", v.channel}, {"value", v.value}});
  }
  report().fields["values"] = json;
  report().fields["clear"] = clear;
  planLine(say("dmx output on with", "DMX-Ausgang an mit") + list +
           (clear ? say(", every other channel 0", ", alle anderen Kanaele 0") : std::string()) +
           say(", until SIGINT or SIGTERM", ", bis SIGINT oder SIGTERM"));
  return dryRunDone();
}

int runDmxSet(const Command& self, const std::vector<std::string>& in) {
  std::vector<std::string> args = in;
  const bool dry = takeDryRun(args);
  std::string port;
  bool clear = false;
  std::vector<UFaderPult::DmxValue> values;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string error;
    UFaderPult::DmxValue v{};
    // Tried before the "--" test below, which would turn --port away as unexpected.
    if (takePortArg(args, i, port)) continue;
    if (args[i] == "--clear") {
      clear = true;
    } else if (args[i].rfind("--", 0) == 0) {
      return usageError(self, "unexpected argument '" + args[i] + "'");
    } else if (UFaderPult::parseDmxValue(args[i], v, error)) {
      values.push_back(v);
    } else {
      return usageError(self, error);
    }
  }
  if (port.empty()) return usageError(self, "--port is required");
  // --clear alone is a complete order: it sets the channels to 0 without any CH=VALUE.
  if (values.empty() && !clear) return usageError(self, "no CH=VALUE given");

  PortLink link;
  std::string error;
  if (!link.use(port, error)) return usageError(self, error);
  // Leaves before StopSignals is made, so a dry run keeps the usual effect of SIGINT and SIGTERM.
  if (dry) return dryRun(port, clear, values);

  // Made before the output goes on, so that a signal during the switching on is held until wait()
  // and cannot end the process halfway.
  StopSignals signals;
  const auto result = UFaderPult::dmxSetAndHold(values, clear, [&] {
    if (!jsonOutput()) {
      std::printf("%s\n", say("dmx output on: " + std::to_string(values.size()) +
                                   " value(s) set; SIGINT or SIGTERM switches it off",
                               "DMX-Ausgang an: " + std::to_string(values.size()) +
                                   " Wert(e) gesetzt; SIGINT oder SIGTERM schaltet ihn aus")
                               .c_str());
      // Into a pipe or file stdout is fully buffered; without the flush the reader would see this
      // line only after the stop.
      std::fflush(stdout);
    }
    signals.wait();
  });
  const std::string failure = noProgrammerText(port);
  link.release();

  switch (result) {
    case UFaderPult::DmxSetResult::NoProgrammer:
      return fail(failure);
    case UFaderPult::DmxSetResult::Bootloader:
      return fail(bootloaderText(port));
    case UFaderPult::DmxSetResult::Done:
      break;
  }
  if (!jsonOutput()) std::printf("%s\n", say("dmx output off", "DMX-Ausgang aus").c_str());
  return kExitOk;
}

// Built during static initialisation, so the command is registered before main runs. The lambda
// looks its own entry up by name at call time, because the Command under construction has no name
// to refer to.
const CommandRegistration dmxSetRegistration{Command{
    "dmx-set", "--port COM1..COM10|DEVICE [--clear] [--dry-run|-n] CH=VALUE...",
    "put DMX values (channel 1..512, value 0..255) on the programmer's DMX output until SIGINT/SIGTERM; "
    "--clear sets every other channel to 0; --dry-run checks the programmer and prints the plan only",
    [](const std::vector<std::string>& args) { return runDmxSet(findCommand("dmx-set"), args); }}};

}  // namespace
}  // namespace vardo::cli
