// vardo-cli program, verify, read, erase, lock: the AVR dialogs of the program driven from the
// shell. Settings (serial number, journals, remembered file settings) are those of the program
// folder, as for the desktop program; the settings file is written after a programming run as
// the program writes it at exit. A progress line goes to stderr; the exit code is 0 only when the
// run ended without error.
#include "CancelSignal.h"
#include "Command.h"
#include "ConsoleUi.h"
#include "CountingClock.h"
#include "FormatArg.h"
#include "Options.h"
#include "PortArg.h"

#include "avr/ProgMenuCommands.h"
#include "avr/TextCut.h"
#include "buffer/MemRout.h"
#include "formats/RWFiles.h"
#include "link/ComRt.h"
#include "protocol/progrout.h"
#include "settings/CoTypVar.h"
#include "settings/CoVarStd.h"
#include "settings/TextLimit.h"
#include "ui/Clock.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vardo::cli {
namespace {

// The console Ui with a progress line: whenever the running dialog lets events through, its
// status text and progress go to stderr (again only when the text or the percentage changed).
class ProgressUi : public ConsoleUi {
 public:
  // The running dialog's status text and progress in percent (-1: none).
  std::function<std::pair<std::string, int>()> progressLine;
  std::string lastInfo;  // text of the last information box

  void processEvents() override {
    pollCancelSignal();
    printProgress();
  }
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

// Everything a command sets up and puts back: the Ui, the settings, the link to --port.
class AvrSession {
 public:
  AvrSession() {
    setUi(&ui);
    loadProgramSettings();
  }
  ~AvrSession() {
    ui.endLine();
    link.release();
    setUi(nullptr);
  }
  AvrSession(const AvrSession&) = delete;
  AvrSession& operator=(const AvrSession&) = delete;

  ProgressUi ui;
  AvrDialogs dialogs;
  ProgMenuFrame frame;
  PortLink link;
};

// --processor: a code of the catalogue.
bool takeProcessor(const FlagArgs& p, const Command& cmd, int& exitCode) {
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
bool loadImage(const std::string& file, const FlagArgs& p, const Command& cmd, int& exitCode) {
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

bool connect(AvrSession& s, const FlagArgs& p, const Command& cmd, int& exitCode) {
  std::string error;
  if (!s.link.useRequired(flagValue(p.values, "--port"), error)) {
    exitCode = usageError(cmd, error);
    return false;
  }
  return true;
}

// --fuses EXT:HIGH:LOW in hexadecimal.
bool takeFuses(const FlagArgs& p, const Command& cmd, int& exitCode) {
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

bool takeSerialSettings(const FlagArgs& p, const Command& cmd, int& exitCode) {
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

// A cancelled run leaves the target in reset; the run was asked to release it at its end.
void releaseResetAfterCancel() {
  ComRt::OPENCOM(CoTypVar::AKTPORT, CoTypVar::BAUD);
  if (progrout::TESTPROGRAMMERREADY()) progrout::RELEASERESET();
  ComRt::CLOSECOM();
}

int runProgram(const std::vector<std::string>& args) {
  const Command& cmd = findCommand("program");
  FlagArgs p;
  std::string error;
  if (!parseFlags(args, {"--port", "--format", "--processor", "--fuses", "--serial", "--station", "--variant"},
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
  {
    const CancelOnSignal cancel([&dlg] {
      if (dlg.RUNNING) dlg.BTNPROGCANCELCLICK();
      return dlg.RUNNING;
    });
    dlg.BTNPROGAVRCLICK();
  }
  if (cancelledBySignal() && dlg.ChReset.checked) releaseResetAfterCancel();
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
  const Command& cmd = findCommand("verify");
  FlagArgs p;
  std::string error;
  if (!parseFlags(args, {"--port", "--format", "--processor"}, {}, p, error)) return usageError(cmd, error);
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
  const Command& cmd = findCommand("read");
  FlagArgs p;
  std::string error;
  if (!parseFlags(args, {"--port", "--format", "--processor"}, {}, p, error)) return usageError(cmd, error);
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
  const Command& cmd = findCommand(name);
  FlagArgs p;
  std::string error;
  if (!parseFlags(args, {"--port", "--processor"}, {}, p, error)) return usageError(cmd, error);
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
