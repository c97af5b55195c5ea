// vardo-cli dmx-program and update-firmware: programming the fixtures on the programmer's DMX
// line, and replacing the programmer's own firmware, from the shell. Both run the program's own
// dialogs (TFProgOverDMX, TFVardo2Update) with the console Ui; each step goes to stderr, and the
// exit code is 0 only when the run went through without an error.
#include "Command.h"
#include "ConsoleUi.h"
#include "FormatArg.h"

#include "buffer/MemRout.h"
#include "dmxprog/TFProgOverDMX.h"
#include "formats/RWFiles.h"
#include "link/BridgeBackend.h"
#include "link/ComRt.h"
#include "protocol/progrout.h"
#include "settings/CoTypVar.h"
#include "settings/CoVarStd.h"
#include "settings/TextLimit.h"
#include "ui/Clock.h"
#include "update/TFVardo2Update.h"
#include "update/UpdateMenuCommand.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vardo::cli {
namespace {

// A bridge driver that sees no devices, so that an explicit device path is used as it is.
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

// The console Ui that prints the running window's step whenever it lets events through (one
// line per new text).
class StepUi : public ConsoleUi {
 public:
  std::function<std::string()> stepText;
  void processEvents() override { printStep(); }
  void refresh(Window&) override { printStep(); }
  void printStep() {
    if (!stepText) return;
    const std::string text = stepText();
    if (text == shown_ || text.find_first_not_of(' ') == std::string::npos) return;
    shown_ = text;
    std::fprintf(stderr, "%s\n", text.c_str());
  }

 private:
  std::string shown_;
};

// The real clock, counting the waits the workflow itself prescribes. The 5 ms waits between
// re-reads of the tunnel level are counted apart: they pass while the tunnel drains.
class CountingClock : public SteadyClock {
 public:
  static constexpr int64_t kTunnelPollMs = 5;
  void sleepMs(int64_t ms) override {
    if (ms == kTunnelPollMs) {
      polled += ms;
    } else if (ms > 0) {
      slept += ms;
    }
    SteadyClock::sleepMs(ms);
  }
  int64_t slept = 0;
  int64_t polled = 0;
};

struct Args {
  std::vector<std::string> positional;
  std::map<std::string, std::string> values;
  std::set<std::string> switches;
};

bool parseArgs(const std::vector<std::string>& args, const std::set<std::string>& valueFlags,
               const std::set<std::string>& switchFlags, Args& out, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.rfind("--", 0) != 0) {
      out.positional.push_back(a);
      continue;
    }
    const size_t eq = a.find('=');
    const std::string name = a.substr(0, eq);
    if (valueFlags.count(name)) {
      if (eq != std::string::npos) {
        out.values[name] = a.substr(eq + 1);
      } else if (i + 1 < args.size()) {
        out.values[name] = args[++i];
      } else {
        error = name + " needs a value";
        return false;
      }
    } else if (switchFlags.count(a)) {
      out.switches.insert(a);
    } else {
      error = "unexpected argument '" + a + "'";
      return false;
    }
  }
  return true;
}

std::optional<int32_t> parseDecimal(const std::string& text, int32_t min, int32_t max) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  int32_t v = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    v = v * 10 + (c - '0');
  }
  if (v < min || v > max) return std::nullopt;
  return v;
}

// 1..10 for "COM1" ... "COM10" (any letter case).
std::optional<int32_t> comPortNumber(const std::string& name) {
  if (name.size() < 4 || name.size() > 5) return std::nullopt;
  for (size_t i = 0; i < 3; ++i) {
    if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i]) return std::nullopt;
  }
  if (name[3] == '0') return std::nullopt;
  return parseDecimal(name.substr(3), 1, 10);
}

const Command& self(const char* name) {
  for (const auto& c : commandTable()) {
    if (c.name == name) return c;
  }
  return commandTable().front();
}

int fail(const std::string& text) {
  std::fprintf(stderr, "vardo-cli: %s\n", text.c_str());
  return kExitFailed;
}

// The Ui, the settings and the link to --port for one command; everything put back afterwards.
class Session {
 public:
  Session() {
    setUi(&ui);
    CoTypVar::LOADDEFAULTDATA();
    CoTypVar::BAUD = 115200;
    MemRout::INITMEMROUT();
  }
  ~Session() {
    setClock(nullptr);
    ComRt::DESTROYCOM();
    ComRt::setPortPath("");
    setBridgeBackend(nullptr);
    setUi(nullptr);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // False with `error` set when --port is missing or neither COM1..COM10 nor a device path.
  bool usePort(const Args& a, std::string& error) {
    auto it = a.values.find("--port");
    if (it == a.values.end()) {
      error = "--port is required";
      return false;
    }
    const std::string& port = it->second;
    if (const auto n = comPortNumber(port)) {
      CoTypVar::AKTPORT = *n;
    } else if (!port.empty() && port.front() == '/') {
      setBridgeBackend(&noBridge_);
      ComRt::setPortPath(port);
      CoTypVar::AKTPORT = 1;
    } else {
      error = "--port takes COM1..COM10 or a device path";
      return false;
    }
    ComRt::CREATECOM();
    return true;
  }

  void startTiming() {
    setClock(&clock_);
    startMs_ = clock_.nowMs();
  }
  void printTiming() {
    std::fprintf(stderr, "timing: run %lld ms, prescribed waits %lld ms, tunnel level waits %lld ms\n",
                 (long long)(clock_.nowMs() - startMs_), (long long)clock_.slept, (long long)clock_.polled);
  }

  StepUi ui;

 private:
  NoBridge noBridge_;
  CountingClock clock_;
  int64_t startMs_ = 0;
};

// Loads FILE as the current image the way the main window opens one: the settings remembered for
// it, the file, then the processor its information block names (unless --processor is given).
int loadImage(const std::string& file, const Args& a, const Command& cmd) {
  std::error_code ec;
  CoTypVar::AKTFILENAME = CoTypVar::limitText(std::filesystem::absolute(file, ec).string(), 255);
  CoTypVar::GETPROZFILEASS();
  if (auto it = a.values.find("--format"); it != a.values.end()) {
    const auto code = parseFormatArg(it->second);
    if (!code) return usageError(cmd, "--format takes " + std::string(kFormatChoices));
    CoTypVar::FILEFORMAT = *code;
  }
  const std::string result = RWFiles::LOADFILE(CoTypVar::AKTFILENAME, CoTypVar::FILEFORMAT);
  if (!result.empty()) return fail(result);
  if (MemRout::PROZNUMMER > 0) CoTypVar::PROZTYP = MemRout::PROZNUMMER;
  if (auto it = a.values.find("--processor"); it != a.values.end()) {
    const auto code = parseDecimal(it->second, 0, 255);
    if (!code || CoTypVar::GETPROZSIZEINBYTE(*code) <= 0) {
      return usageError(cmd, "--processor " + it->second + " is not a processor code of the catalogue");
    }
    CoTypVar::PROZTYP = *code;
  }
  if (MemRout::MEMSTOPADR < 10) return fail("Keine Daten im Puffer --> Daten laden.");
  return kExitOk;
}

int runDmxProgram(const std::vector<std::string>& args) {
  const Command& cmd = self("dmx-program");
  Args a;
  std::string error;
  if (!parseArgs(args, {"--port", "--format", "--processor"}, {"--same-version", "--timing"}, a, error)) {
    return usageError(cmd, error);
  }
  if (a.positional.size() != 1) return usageError(cmd, "one image FILE is required");
  Session s;
  if (!s.usePort(a, error)) return usageError(cmd, error);
  if (const int rc = loadImage(a.positional[0], a, cmd); rc != kExitOk) return rc;

  ComRt::OPENCOM(CoTypVar::AKTPORT, CoTypVar::BAUD);
  const bool ready = progrout::TESTPROGRAMMERREADY();
  if (!ready) {
    ComRt::CLOSECOM();
    return fail("Keine Verbindung zum Programmer --> COM-Port pruefen");
  }
  std::fprintf(stderr, "image: %lld bytes, version %d, device type %d, page %d bytes\n",
               (long long)MemRout::MEMSTOPADR + 1, MemRout::MAINVERSNR, MemRout::GTYPNR,
               CoTypVar::GETPROZPAGEBYTE(CoTypVar::PROZTYP));
  TFProgOverDMX dlg;
  dlg.SETLANGUAGE(CoVarStd::LANGUAGE);
  dlg.FORMSHOW();
  dlg.CB_VProg.checked = a.switches.count("--same-version") > 0;
  s.ui.stepText = [&dlg] { return dlg.LInfo.caption; };
  s.startTiming();
  dlg.BTNPROGOVDMXCLICK();
  ComRt::CLOSECOM();
  s.ui.printStep();
  if (a.switches.count("--timing")) s.printTiming();
  CoTypVar::SETPROZFILEASS();
  CoTypVar::SAVEDEFAULTDATA();
  if (s.ui.errorsShown > 0 || dlg.LInfo.caption != UProgOverDmx::LKORR("Main-CPU starten...")) {
    return fail(dlg.LInfo.caption.empty() ? "programming over DMX failed" : dlg.LInfo.caption);
  }
  return kExitOk;
}

int runUpdateFirmware(const std::vector<std::string>& args) {
  const Command& cmd = self("update-firmware");
  Args a;
  std::string error;
  if (!parseArgs(args, {"--port"}, {"--timing"}, a, error)) return usageError(cmd, error);
  if (a.positional.size() != 1) return usageError(cmd, "one firmware FILE is required");
  const std::string& file = a.positional[0];
  // Checked before the programmer is restarted into its bootloader, which a refused name would
  // only make restart again.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return fail("no such file: " + file);
  Session s;
  if (!s.usePort(a, error)) return usageError(cmd, error);
  if (!UVardo2Update::isFirmwareFileName(file)) return fail("Nur VARDO2 oder VARDO3 - Datei erlaubt !!!");

  s.ui.openFile = std::filesystem::absolute(file, ec).string();
  TFVardo2Update window;
  window.PRGSTATUS = -1;  // no update ran
  std::string lastStatus;
  UpdateMenuFrame frame;
  frame.setStatus = [&lastStatus](const std::string& t) {
    lastStatus = t;
    if (t.find_first_not_of(' ') != std::string::npos) std::fprintf(stderr, "status: %s\n", t.c_str());
  };
  s.ui.stepText = [&window] { return window.L_Info.caption; };
  std::fprintf(stderr, "restarting the programmer into its bootloader ...\n");
  s.startTiming();
  MI_VARDO2UPDATECLICK(window, frame);
  if (a.switches.count("--timing")) s.printTiming();
  if (window.PRGSTATUS < 0) return fail("no update ran");
  if (window.PRGSTATUS > 0 || s.ui.errorsShown > 0) return kExitFailed;
  std::fprintf(stderr, "programmer firmware version now %d\n", progrout::PGVERS);
  return kExitOk;
}

const CommandRegistration dmxProgram{Command{
    "dmx-program",
    "FILE --port COMn|PATH [--same-version] [--format " + std::string(kFormatChoices) +
        "] [--processor CODE] [--timing]",
    "program the fixtures of the image's device type over the programmer's DMX line",
    runDmxProgram}};

const CommandRegistration updateFirmware{Command{
    "update-firmware", "FILE --port COMn|PATH [--timing]",
    "replace the programmer's firmware (FILE: Intel HEX named VARDO2_V..., VARDO3_S..., ...)",
    runUpdateFirmware}};

}  // namespace
}  // namespace vardo::cli
