// SPDX-License-Identifier: GPL-3.0-or-later
#include "CancelSignal.h"

#include "Options.h"

#include "link/PortSignals.h"
#include "settings/CoVarStd.h"

#include <signal.h>
#include <unistd.h>

#include <utility>

namespace vardo::cli {
namespace {

volatile sig_atomic_t armed = 0;
volatile sig_atomic_t requested = 0;
volatile sig_atomic_t inLoop = 0;
volatile sig_atomic_t loopStop = 0;
bool delivered = false;
std::function<bool()> cancelAction;
struct sigaction previousHup {};
// The note the handler writes, in the command's language; chosen when the cancel is armed, since
// the handler itself may only write bytes.
const char* volatile cancelNote = "";
constexpr char kNoteEn[] = "\nvardo-cli: cancelling at the next safe point (press Ctrl-C again to stop at once)\n";
constexpr char kNoteDe[] =
    "\nvardo-cli: Abbruch am naechsten sicheren Punkt (Strg-C noch einmal bricht sofort ab)\n";
const char* volatile loopNote = "";
constexpr char kLoopNoteEn[] = "\nvardo-cli: stopping after this board; Ctrl-C again to cancel it\n";
constexpr char kLoopNoteDe[] = "\nvardo-cli: Stopp nach dieser Platine; Strg-C noch einmal bricht sie ab\n";

void writeNote(const char* note) {
  size_t length = 0;
  while (note[length] != '\0') ++length;
  ssize_t written = ::write(STDERR_FILENO, note, length);
  (void)written;
}

extern "C" void onSignal(int sig) {
  if (inLoop && !loopStop) {
    loopStop = 1;
    writeNote(loopNote);
    return;
  }
  if (armed && !requested) {
    requested = 1;
    writeNote(cancelNote);
    return;
  }
  releaseExclusivePort();
  ::signal(sig, SIG_DFL);
  ::raise(sig);  // delivered with the default action once the handler returns
}

}  // namespace

void installSignalHandlers() {
  for (int sig : {SIGINT, SIGTERM}) {
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(sig, &sa, nullptr);
  }
  releaseExclusivePortWhenKilled();  // SIGHUP, SIGQUIT
}

CancelOnSignal::CancelOnSignal(std::function<bool()> cancel) {
  cancelAction = std::move(cancel);
  cancelNote = cliLanguage() == CoVarStd::ENGLISH ? kNoteEn : kNoteDe;
  armed = 1;
}

CancelOnSignal::~CancelOnSignal() {
  armed = 0;
  cancelAction = nullptr;
}

StopLoopOnSignal::StopLoopOnSignal() {
  loopNote = cliLanguage() == CoVarStd::ENGLISH ? kLoopNoteEn : kLoopNoteDe;
  loopStop = 0;
  inLoop = 1;
  // A closed terminal stops the loop as Ctrl-C does; outside the loop it ends the process.
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGHUP, &sa, &previousHup);
}

StopLoopOnSignal::~StopLoopOnSignal() {
  inLoop = 0;
  ::sigaction(SIGHUP, &previousHup, nullptr);
}

bool loopStopRequested() { return loopStop != 0; }

void pollCancelSignal() {
  if (!requested || delivered || !cancelAction) return;
  delivered = cancelAction();
}

bool cancelledBySignal() { return delivered; }

}  // namespace vardo::cli
