// vardo-cli program, verify, read, erase, lock: the AVR dialogs of the program driven from the
// shell. Settings (serial number, journals, remembered file settings) are those of the program
// folder, as for the desktop program; the settings file is written after a programming run as
// the program writes it at exit. A progress line goes to stderr; the exit code is 0 only when the
// run ended without error.
#include "Command.h"
#include "ConsoleUi.h"
#include "FormatArg.h"

#include "avr/ProgMenuCommands.h"
#include "avr/TextCut.h"
#include "buffer/MemRout.h"
#include "formats/RWFiles.h"
#include "link/BridgeBackend.h"
#include "link/ComRt.h"
#include "protocol/progrout.h"
#include "settings/CoTypVar.h"
#include "settings/CoVarStd.h"
#include "settings/TextLimit.h"
#include "ui/Clock.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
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

// The console Ui with a progress line: whenever the running dialog lets events through, its
// status text and progress go to stderr (again only when the text or the percentage changed).
class ProgressUi : public ConsoleUi {
 public:
  // The running dialog's status text and progress in percent (-1: none).
  std::function<std::pair<std::string, int>()> progressLine;
  std::string lastInfo;  // text of the last information box

  void processEvents() override { printProgress(); }
  void refresh(Window&) override {}
  Button messageBox(MsgKind kind, const std::string& text, Buttons buttons,
                    const std::string& caption) override {
    endLine();
    if (kind == MsgKind::Information) lastInfo = text;
    return ConsoleUi::messageBox(kind, text, buttons, caption);
  }
  void printProgress() {
    if (!progressLine) return;
    const auto [info, percent] = progressLine();
    if (!terminal_) {
      // A log file gets one line per status text, not one per percent.
      if (info == shown_ || info.empty()) return;
      shown_ = info;
      std::fprintf(stderr, "%s\n", info.c_str());
      return;
    }
    const std::string line = percent < 0 ? info : info + "  " + std::to_string(percent) + " %";
    if (line == shown_) return;
    shown_ = line;
    std::fprintf(stderr, "\r%s\033[K", line.c_str());
    std::fflush(stderr);
    open_ = true;
  }
  void endLine() {
    if (open_) std::fputc('\n', stderr);
    open_ = false;
  }

 private:
  std::string shown_;
  bool open_ = false;
  bool terminal_ = isatty(fileno(stderr)) != 0;
};

std::pair<std::string, int> progressText(const avr::Label& info, const avr::ProgressBar& bar) {
  if (bar.max <= bar.min) return {info.caption, -1};
  int64_t pos = bar.position < bar.min ? bar.min : bar.position;
  if (pos > bar.max) pos = bar.max;
  return {info.caption, static_cast<int>((pos - bar.min) * 100 / (int64_t(bar.max) - bar.min))};
}

// Flags of the AVR commands: "--name VALUE" or "--name=VALUE", and switches.
struct ParsedArgs {
  std::vector<std::string> positional;
  std::map<std::string, std::string> values;
  std::set<std::string> switches;
};

bool parseArgs(const std::vector<std::string>& args, const std::set<std::string>& valueFlags,
               const std::set<std::string>& switchFlags, ParsedArgs& out, std::string& error) {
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

std::optional<int32_t> parseNumber(const std::string& text, int base, int32_t min, int32_t max) {
  if (text.empty()) return std::nullopt;
  int64_t v = 0;
  for (char c : text) {
    const int d = std::isdigit(static_cast<unsigned char>(c))
                      ? c - '0'
                      : (base == 16 && std::isxdigit(static_cast<unsigned char>(c))
                             ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                             : -1);
    if (d < 0) return std::nullopt;
    v = v * base + d;
    if (v > max) return std::nullopt;
  }
  if (v < min) return std::nullopt;
  return static_cast<int32_t>(v);
}

// 1..10 for "COM1" ... "COM10" (any letter case).
std::optional<int32_t> comPortNumber(const std::string& name) {
  if (name.size() < 4 || name.size() > 5) return std::nullopt;
  for (size_t i = 0; i < 3; ++i) {
    if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i]) return std::nullopt;
  }
  if (name[3] == '0') return std::nullopt;
  return parseNumber(name.substr(3), 10, 1, 10);
}

// Everything a command sets up and puts back: the Ui, the settings, the link to --port.
class AvrSession {
 public:
  AvrSession() {
    setUi(&ui);
    CoTypVar::LOADDEFAULTDATA();
    CoTypVar::BAUD = 115200;
    MemRout::INITMEMROUT();
  }
  ~AvrSession() {
    ui.endLine();
    ComRt::DESTROYCOM();
    ComRt::setPortPath("");
    setBridgeBackend(nullptr);
    setUi(nullptr);
  }
  AvrSession(const AvrSession&) = delete;
  AvrSession& operator=(const AvrSession&) = delete;

  // False with `error` set when the port is neither COM1..COM10 nor a device path.
  bool usePort(const std::string& port, std::string& error) {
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

  ProgressUi ui;
  AvrDialogs dialogs;
  ProgMenuFrame frame;

 private:
  NoBridge noBridge_;
};

int fail(const std::string& text) {
  std::fprintf(stderr, "vardo-cli: %s\n", text.c_str());
  return kExitFailed;
}

const Command& self(const char* name) {
  for (const auto& c : commandTable()) {
    if (c.name == name) return c;
  }
  return commandTable().front();
}

// --processor: a code of the catalogue.
bool takeProcessor(const ParsedArgs& p, const Command& cmd, int& exitCode) {
  auto it = p.values.find("--processor");
  if (it == p.values.end()) return true;
  const auto code = parseNumber(it->second, 10, 0, 255);
  if (!code || CoTypVar::GETPROZSIZEINBYTE(*code) <= 0) {
    exitCode = usageError(cmd, "--processor " + it->second + " is not a processor code of the catalogue");
    return false;
  }
  CoTypVar::PROZTYP = *code;
  return true;
}

// Loads FILE as the current image the way the main window opens a file: the settings remembered
// for it first, then the file, then the processor and fuses its information block names.
bool loadImage(const std::string& file, const ParsedArgs& p, const Command& cmd, int& exitCode) {
  std::error_code ec;
  CoTypVar::AKTFILENAME = CoTypVar::limitText(std::filesystem::absolute(file, ec).string(), 255);
  CoTypVar::GETPROZFILEASS();
  if (auto it = p.values.find("--format"); it != p.values.end()) {
    const auto code = parseFormatArg(it->second);
    if (!code) {
      exitCode = usageError(cmd, "--format takes " + std::string(kFormatChoices));
      return false;
    }
    CoTypVar::FILEFORMAT = *code;
  }
  const std::string result = RWFiles::LOADFILE(CoTypVar::AKTFILENAME, CoTypVar::FILEFORMAT);
  if (!result.empty()) {
    exitCode = fail(result);
    return false;
  }
  if (MemRout::PROZNUMMER > 0) {
    CoTypVar::PROZTYP = MemRout::PROZNUMMER;
    CoTypVar::FUSELOW = MemRout::PROZFUSEL;
    CoTypVar::FUSEHIGH = MemRout::PROZFUSEH;
    CoTypVar::FUSEEXT = MemRout::PROZFUSEE;
  }
  if (MemRout::MEMSTOPADR < 10) {
    exitCode = fail("Keine Daten im Puffer --> Daten laden.");
    return false;
  }
  return true;
}

bool connect(AvrSession& s, const ParsedArgs& p, const Command& cmd, int& exitCode) {
  std::string error;
  auto it = p.values.find("--port");
  if (it == p.values.end()) {
    exitCode = usageError(cmd, "--port is required");
    return false;
  }
  if (!s.usePort(it->second, error)) {
    exitCode = usageError(cmd, error);
    return false;
  }
  return true;
}

// --fuses EXT:HIGH:LOW in hexadecimal.
bool takeFuses(const ParsedArgs& p, const Command& cmd, int& exitCode) {
  auto it = p.values.find("--fuses");
  if (it == p.values.end()) return true;
  const std::string& v = it->second;
  const size_t a = v.find(':');
  const size_t b = a == std::string::npos ? a : v.find(':', a + 1);
  std::optional<int32_t> fe, fh, fl;
  if (b != std::string::npos) {
    fe = parseNumber(v.substr(0, a), 16, 0, 255);
    fh = parseNumber(v.substr(a + 1, b - a - 1), 16, 0, 255);
    fl = parseNumber(v.substr(b + 1), 16, 0, 255);
  }
  if (!fe || !fh || !fl) {
    exitCode = usageError(cmd, "--fuses takes EXT:HIGH:LOW in hexadecimal, e.g. FF:D9:E1");
    return false;
  }
  CoTypVar::FUSEEXT = *fe;
  CoTypVar::FUSEHIGH = *fh;
  CoTypVar::FUSELOW = *fl;
  return true;
}

bool takeSerialSettings(const ParsedArgs& p, const Command& cmd, int& exitCode) {
  if (auto it = p.values.find("--serial"); it != p.values.end()) {
    const auto n = parseNumber(it->second, 10, 0, 999999);
    if (!n) {
      exitCode = usageError(cmd, "--serial takes 0..999999");
      return false;
    }
    CoTypVar::BLSERNR = *n;
  }
  if (auto it = p.values.find("--station"); it != p.values.end()) {
    const auto n = parseNumber(it->second, 10, 1, 999);
    if (!n) {
      exitCode = usageError(cmd, "--station takes 1..999");
      return false;
    }
    CoTypVar::BLPGNR = *n;
  }
  if (auto it = p.values.find("--variant"); it != p.values.end()) {
    CoTypVar::BLBSTVAR = avr::cutText(it->second, 8);
  }
  return true;
}

// The real clock, counting the waits the workflow itself prescribes (every DELAYMS and pause of
// the run goes through the clock; receive time-outs do not).
class CountingClock : public SteadyClock {
 public:
  void sleepMs(int64_t ms) override {
    if (ms > 0) slept += ms;
    SteadyClock::sleepMs(ms);
  }
  int64_t slept = 0;
};

int runProgram(const std::vector<std::string>& args) {
  const Command& cmd = self("program");
  ParsedArgs p;
  std::string error;
  if (!parseArgs(args, {"--port", "--format", "--processor", "--fuses", "--serial", "--station", "--variant"},
                 {"--no-reload", "--no-erase", "--verify", "--no-lock", "--no-reset", "--timing"}, p,
                 error)) {
    return usageError(cmd, error);
  }
  if (p.positional.size() != 1) return usageError(cmd, "one image FILE is required");
  AvrSession s;
  int exitCode = kExitOk;
  if (!connect(s, p, cmd, exitCode) || !loadImage(p.positional[0], p, cmd, exitCode) ||
      !takeProcessor(p, cmd, exitCode) || !takeFuses(p, cmd, exitCode) ||
      !takeSerialSettings(p, cmd, exitCode)) {
    return exitCode;
  }
  TProgAvr& dlg = s.dialogs.ProgAvr;
  dlg.SETLANGUAGE(CoVarStd::LANGUAGE);
  dlg.FORMSHOW();
  dlg.FORMACTIVATE();
  // The file was loaded just now; a reload would let the image's information block override
  // a --processor or --fuses given here.
  const bool overridden = p.values.count("--processor") || p.values.count("--fuses");
  dlg.CBReloadFile.checked = !p.switches.count("--no-reload") && !overridden;
  dlg.ChErase.checked = !p.switches.count("--no-erase");
  dlg.ChVerify.checked = p.switches.count("--verify") > 0;
  dlg.ChSetLock.checked = !p.switches.count("--no-lock");
  dlg.ChReset.checked = !p.switches.count("--no-reset");
  s.ui.progressLine = [&dlg] { return progressText(dlg.LInfo, dlg.ProgBar); };
  CountingClock countingClock;
  setClock(&countingClock);
  const int64_t startMs = countingClock.nowMs();
  dlg.BTNPROGAVRCLICK();
  const int64_t runMs = countingClock.nowMs() - startMs;
  setClock(nullptr);
  s.ui.printProgress();
  s.ui.endLine();
  if (p.switches.count("--timing")) {
    std::fprintf(stderr, "timing: run %lld ms, prescribed waits %lld ms\n", (long long)runMs,
                 (long long)countingClock.slept);
  }
  CoTypVar::SETPROZFILEASS();
  CoTypVar::SAVEDEFAULTDATA();
  if (!dlg.LASTRUNOK) return fail(dlg.LInfo.caption.empty() ? "programming failed" : dlg.LInfo.caption);
  return kExitOk;
}

// Opens the link and checks the programmer as the main menu does before the compare and
// read-back dialogs; false (with the menu's message) when no programmer answered.
bool openProgrammer() {
  ComRt::OPENCOM(CoTypVar::AKTPORT, CoTypVar::BAUD);
  if (progrout::TESTPROGRAMMERREADY()) return true;
  ComRt::CLOSECOM();
  return false;
}

int runVerify(const std::vector<std::string>& args) {
  const Command& cmd = self("verify");
  ParsedArgs p;
  std::string error;
  if (!parseArgs(args, {"--port", "--format", "--processor"}, {}, p, error)) return usageError(cmd, error);
  if (p.positional.size() != 1) return usageError(cmd, "one image FILE is required");
  AvrSession s;
  int exitCode = kExitOk;
  if (!connect(s, p, cmd, exitCode) || !loadImage(p.positional[0], p, cmd, exitCode) ||
      !takeProcessor(p, cmd, exitCode)) {
    return exitCode;
  }
  if (!openProgrammer()) return fail("Keine Verbindung zum Programmer --> COM-Port pruefen");
  TVerifyAvr& dlg = s.dialogs.VerifyAvr;
  dlg.FORMSHOW();
  s.ui.progressLine = [&dlg] { return progressText(dlg.LInfo, dlg.VerifyBar); };
  dlg.STARTVERIFYCLICK();
  ComRt::CLOSECOM();
  s.ui.endLine();
  if (!dlg.LASTRUNOK) return fail(dlg.LInfo.caption);
  std::fprintf(stderr, "%s\n", dlg.LInfo.caption.c_str());
  return kExitOk;
}

int runRead(const std::vector<std::string>& args) {
  const Command& cmd = self("read");
  ParsedArgs p;
  std::string error;
  if (!parseArgs(args, {"--port", "--format", "--processor"}, {}, p, error)) return usageError(cmd, error);
  if (p.positional.size() != 1) return usageError(cmd, "one OUTPUT file is required");
  if (!p.values.count("--processor")) return usageError(cmd, "--processor is required");
  AvrSession s;
  int exitCode = kExitOk;
  if (!connect(s, p, cmd, exitCode) || !takeProcessor(p, cmd, exitCode)) return exitCode;
  int32_t format = CoTypVar::FILEFORMAT;
  if (auto it = p.values.find("--format"); it != p.values.end()) {
    const auto code = parseFormatArg(it->second);
    if (!code) return usageError(cmd, "--format takes " + std::string(kFormatChoices));
    format = *code;
  }
  if (!openProgrammer()) return fail("Keine Verbindung zum Programmer --> COM-Port pruefen");
  TFReadAvr& dlg = s.dialogs.ReadAvr;
  s.ui.progressLine = [&dlg] { return progressText(dlg.LInfo, dlg.VerifyBar); };
  dlg.STARTVERIFYCLICK();
  ComRt::CLOSECOM();
  s.ui.endLine();
  if (!dlg.LASTRUNOK) return fail(dlg.LInfo.caption);
  const std::string saved = RWFiles::SAVEFILE(p.positional[0], format);
  if (!saved.empty()) return fail(saved);
  std::fprintf(stderr, "%s\n", dlg.LInfo.caption.c_str());
  return kExitOk;
}

// erase and lock: the menu commands, the command itself being the confirmation.
int runMenuCommand(const char* name, void (*command)(AvrDialogs&, const ProgMenuFrame&),
                   const std::vector<std::string>& args) {
  const Command& cmd = self(name);
  ParsedArgs p;
  std::string error;
  if (!parseArgs(args, {"--port", "--processor"}, {}, p, error)) return usageError(cmd, error);
  if (!p.positional.empty()) return usageError(cmd, "unexpected argument '" + p.positional[0] + "'");
  AvrSession s;
  int exitCode = kExitOk;
  if (!connect(s, p, cmd, exitCode) || !takeProcessor(p, cmd, exitCode)) return exitCode;
  s.ui.answer = Button::Yes;
  command(s.dialogs, s.frame);
  if (s.ui.errorsShown > 0) return kExitFailed;
  if (s.ui.lastInfo.empty()) return fail("Keine Verbindung um AVR-Prozessor");
  return kExitOk;
}

const CommandRegistration programRegistration{Command{
    "program",
    "FILE --port COM1..COM10|DEVICE [--format FMT] [--processor CODE] [--fuses EXT:HIGH:LOW] "
    "[--no-reload] [--no-erase] [--verify] [--no-lock] [--no-reset] [--serial N] [--station N] "
    "[--variant TEXT] [--timing]",
    "program an AVR with the image FILE (reload, serial number, erase, program, verify, lock, "
    "reset release, history journal); --processor/--fuses win over the image's own",
    runProgram}};

const CommandRegistration verifyRegistration{Command{
    "verify", "FILE --port COM1..COM10|DEVICE [--format FMT] [--processor CODE]",
    "compare the AVR with the image FILE", runVerify}};

const CommandRegistration readRegistration{Command{
    "read", "OUTPUT --port COM1..COM10|DEVICE --processor CODE [--format FMT]",
    "read the whole AVR back and save it as OUTPUT", runRead}};

const CommandRegistration eraseRegistration{Command{
    "erase", "--port COM1..COM10|DEVICE [--processor CODE]", "erase the AVR",
    [](const std::vector<std::string>& args) { return runMenuCommand("erase", PROZESSORLSCHEN1CLICK, args); }}};

const CommandRegistration lockRegistration{Command{
    "lock", "--port COM1..COM10|DEVICE [--processor CODE]", "set the AVR's lock bits (lock byte E0)",
    [](const std::vector<std::string>& args) { return runMenuCommand("lock", LOCKBITSSETZTEN1CLICK, args); }}};

}  // namespace
}  // namespace vardo::cli
