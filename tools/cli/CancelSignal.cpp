#include "CancelSignal.h"

#include "link/PortSignals.h"

#include <signal.h>
#include <unistd.h>

#include <utility>

namespace vardo::cli {
namespace {

volatile sig_atomic_t armed = 0;
volatile sig_atomic_t requested = 0;
bool delivered = false;
std::function<bool()> cancelAction;

extern "C" void onSignal(int sig) {
  if (armed && !requested) {
    requested = 1;
    static const char note[] = "\nvardo-cli: cancelling at the next safe point (press Ctrl-C again to stop at once)\n";
    ssize_t written = ::write(STDERR_FILENO, note, sizeof note - 1);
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
