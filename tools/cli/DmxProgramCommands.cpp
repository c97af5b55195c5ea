// vardo-cli dmx-program and update-firmware: programming the fixtures on the programmer's DMX
// line, and replacing the programmer's own firmware, from the shell. Both run the program's own
// dialogs (TFProgOverDMX, TFVardo2Update) with the console Ui; each step goes to stderr, and the
// exit code is 0 only when the run went through without an error.
#include "Command.h"
#include "ConsoleUi.h"
#include "CountingClock.h"
#include "FormatArg.h"
#include "Options.h"
#include "PortArg.h"

#include "buffer/MemRout.h"
#include "dmxprog/TFProgOverDMX.h"
#include "formats/RWFiles.h"
#include "link/ComRt.h"
#include "protocol/progrout.h"
#include "settings/CoTypVar.h"
#include "settings/CoVarStd.h"
#include "settings/TextLimit.h"
#include "ui/Clock.h"
#include "update/TFVardo2Update.h"
#include "update/UpdateMenuCommand.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace vardo::cli {
namespace {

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

// The Ui, the settings and the link to --port for one command; everything put back afterwards.
// The tunnel level is re-read every 5 ms while the tunnel drains; --timing counts those waits apart.
constexpr int64_t kTunnelPollMs = 5;

class Session {
 public:
  Session() {
    setUi(&ui);
    loadProgramSettings();
  }
  ~Session() {
    setClock(nullptr);
    link_.release();
    setUi(nullptr);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // False with `error` set when --port is missing or neither COM1..COM10 nor a device path.
  bool usePort(const FlagArgs& a, std::string& error) {
    return link_.useRequired(flagValue(a.values, "--port"), error);
  }

  void startTiming() {
    setClock(&clock_);
    startMs_ = clock_.nowMs();
  }
  void printTiming() {
    std::fprintf(stderr, "timing: run %lld ms, prescribed waits %lld ms, tunnel level waits %lld ms\n",
                 (long long)(clock_.nowMs() - startMs_), (long long)clock_.slept, (long long)clock_.apart);
  }

  StepUi ui;

 private:
  PortLink link_;
  CountingClock clock_{kTunnelPollMs};
  int64_t startMs_ = 0;
};

// Loads FILE as the current image the way the main window opens one: the settings remembered for
// it, the file, then the processor its information block names (unless --processor is given).
int loadImage(const std::string& file, const FlagArgs& a, const Command& cmd) {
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
    const auto code = parseNumber(it->second, 10, 0, 255);
    if (!code || CoTypVar::GETPROZSIZEINBYTE(*code) <= 0) {
      return usageError(cmd, "--processor " + it->second + " is not a processor code of the catalogue");
    }
    // The page size comes from the processor: a processor other than the one the image was built
    // for would have every page written in the wrong places of the fixtures.
    if (MemRout::PROZNUMMER > 0 && *code != MemRout::PROZNUMMER && !a.switches.count("--force")) {
      return fail("--processor " + std::to_string(*code) + " (" + CoTypVar::GETPROZNAME(*code) +
                  ") contradicts the image's information block, which names " +
                  std::to_string(MemRout::PROZNUMMER) + " (" + CoTypVar::GETPROZNAME(MemRout::PROZNUMMER) +
                  "); --force programs with " + std::to_string(*code) + " anyway");
    }
    CoTypVar::PROZTYP = *code;
  }
  if (MemRout::MEMSTOPADR < 10) return fail("Keine Daten im Puffer --> Daten laden.");
  return kExitOk;
}

int runDmxProgram(const std::vector<std::string>& args) {
  const Command& cmd = findCommand("dmx-program");
  FlagArgs a;
  std::string error;
  if (!parseFlags(args, {"--port", "--format", "--processor"}, {"--same-version", "--timing", "--force"}, a,
                  error)) {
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
  if (s.ui.errorsShown > 0 || !dlg.LASTRUNOK) {
    return fail(dlg.LInfo.caption.empty() ? "programming over DMX failed" : dlg.LInfo.caption);
  }
  return kExitOk;
}

int runUpdateFirmware(const std::vector<std::string>& args) {
  const Command& cmd = findCommand("update-firmware");
  FlagArgs a;
  std::string error;
  if (!parseFlags(args, {"--port"}, {"--timing"}, a, error)) return usageError(cmd, error);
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
        "] [--processor CODE [--force]] [--timing]",
    "program the fixtures of the image's device type over the programmer's DMX line",
    runDmxProgram}};

const CommandRegistration updateFirmware{Command{
    "update-firmware", "FILE --port COMn|PATH [--timing]",
    "replace the programmer's firmware (FILE: Intel HEX named VARDO2_V..., VARDO3_S..., ...)",
    runUpdateFirmware}};

}  // namespace
}  // namespace vardo::cli
