// vardo-cli dmx-set: puts DMX channel values on the programmer's DMX output and keeps them there
// until the process gets SIGINT or SIGTERM; then the output goes off and the command ends cleanly.
#include "Command.h"

#include "faderdesk/DmxSet.h"
#include "link/BridgeBackend.h"
#include "link/ComRt.h"
#include "settings/CoTypVar.h"

#include <csignal>
#include <cctype>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace vardo::cli {
namespace {

// A bridge driver that sees no devices: an explicit device path is used as it is, even when a
// USB bridge is attached.
class NoBridge : public BridgeBackend {
 public:
  int listCount(uint32_t& count) override {
    count = 0;
    return 0;
  }
  int listDescription(uint32_t, char* buffer, size_t size) override {
    if (size > 0) buffer[0] = '\0';
    return 2;
  }
  int openByDescription(const char*) override { return 2; }
  int close() override { return 0; }
  int queueStatus(uint32_t& bytes) override {
    bytes = 0;
    return 3;
  }
  int read(uint8_t*, uint32_t, uint32_t& got) override {
    got = 0;
    return 3;
  }
  int write(const uint8_t*, uint32_t, uint32_t& written) override {
    written = 0;
    return 3;
  }
};

// 1..10 for "COM1" ... "COM10" (any letter case); nullopt otherwise.
std::optional<int32_t> comPortNumber(const std::string& name) {
  if (name.size() < 4 || name.size() > 5) return std::nullopt;
  for (size_t i = 0; i < 3; ++i) {
    if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i]) return std::nullopt;
  }
  if (name[3] == '0') return std::nullopt;
  int32_t n = 0;
  for (size_t i = 3; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return std::nullopt;
    n = n * 10 + (name[i] - '0');
  }
  if (n < 1 || n > 10) return std::nullopt;
  return n;
}

volatile std::sig_atomic_t stopSignal = 0;

extern "C" void onStopSignal(int signal) { stopSignal = signal; }

// SIGINT and SIGTERM set stopSignal while this lives; they are blocked outside the wait, so that
// one arriving before the wait is not lost.
class StopSignals {
 public:
  StopSignals() {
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
    sigprocmask(SIG_BLOCK, &set, &oldMask_);
  }
  ~StopSignals() {
    sigprocmask(SIG_SETMASK, &oldMask_, nullptr);
    sigaction(SIGINT, &oldInt_, nullptr);
    sigaction(SIGTERM, &oldTerm_, nullptr);
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Returns when SIGINT or SIGTERM has come (at once when one came already).
  void wait() {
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

int runDmxSet(const Command& self, const std::vector<std::string>& args) {
  std::string port;
  bool clear = false;
  std::vector<UFaderPult::DmxValue> values;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string error;
    UFaderPult::DmxValue v{};
    if (args[i] == "--port" && i + 1 < args.size()) {
      port = args[++i];
    } else if (args[i].rfind("--port=", 0) == 0) {
      port = args[i].substr(7);
    } else if (args[i] == "--clear") {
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
  if (values.empty() && !clear) return usageError(self, "no CH=VALUE given");

  const std::optional<int32_t> comNumber = comPortNumber(port);
  NoBridge noBridge;
  if (!comNumber) {
    if (port.front() != '/') return usageError(self, "--port takes COM1..COM10 or a device path");
    setBridgeBackend(&noBridge);
    ComRt::setPortPath(port);
  }
  CoTypVar::AKTPORT = comNumber.value_or(1);
  CoTypVar::BAUD = 115200;

  StopSignals signals;
  ComRt::CREATECOM();
  const auto result = UFaderPult::dmxSetAndHold(values, clear, [&] {
    std::printf("dmx output on: %zu value(s) set; SIGINT or SIGTERM switches it off\n", values.size());
    std::fflush(stdout);
    signals.wait();
  });
  ComRt::DESTROYCOM();
  ComRt::setPortPath("");
  setBridgeBackend(nullptr);

  switch (result) {
    case UFaderPult::DmxSetResult::NoProgrammer:
      std::fprintf(stderr, "vardo-cli: no programmer answered on %s\n", port.c_str());
      return kExitFailed;
    case UFaderPult::DmxSetResult::Bootloader:
      std::fprintf(stderr, "vardo-cli: the programmer on %s runs its bootloader, which has no DMX output\n",
                   port.c_str());
      return kExitFailed;
    case UFaderPult::DmxSetResult::Done:
      break;
  }
  std::printf("dmx output off\n");
  return kExitOk;
}

const CommandRegistration dmxSetRegistration{Command{
    "dmx-set", "--port COM1..COM10|DEVICE [--clear] CH=VALUE...",
    "put DMX values (channel 1..512, value 0..255) on the programmer's DMX output until SIGINT/SIGTERM; "
    "--clear sets every other channel to 0",
    [](const std::vector<std::string>& args) {
      for (const auto& c : commandTable()) {
        if (c.name == "dmx-set") return runDmxSet(c, args);
      }
      return kExitUsage;
    }}};

}  // namespace
}  // namespace vardo::cli
