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
bool delivered = false;
std::function<bool()> cancelAction;
// The note the handler writes, in the command's language; chosen when the cancel is armed, since
// the handler itself may only write bytes.
const char* volatile cancelNote = "";
constexpr char kNoteEn[] = "\nvardo-cli: cancelling at the next safe point (press Ctrl-C again to stop at once)\n";
constexpr char kNoteDe[] =
    "\nvardo-cli: Abbruch am naechsten sicheren Punkt (Strg-C noch einmal bricht sofort ab)\n";

extern "C" void onSignal(int sig) {
  if (armed && !requested) {
    requested = 1;
    const char* note = cancelNote;
    size_t length = 0;
    while (note[length] != '\0') ++length;
    ssize_t written = ::write(STDERR_FILENO, note, length);
    (void)written;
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

void pollCancelSignal() {
  if (!requested || delivered || !cancelAction) return;
  delivered = cancelAction();
}

bool cancelledBySignal() { return delivered; }

}  // namespace vardo::cli
