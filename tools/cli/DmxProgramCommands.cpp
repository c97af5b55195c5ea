// SPDX-License-Identifier: GPL-3.0-or-later
// vardo-cli dmx-program and update-firmware: programming the fixtures on the programmer's DMX
// line, and replacing the programmer's own firmware, from the shell. Both run the program's own
// dialogs (TFProgOverDMX, TFVardo2Update) with the console Ui; each step goes to stderr, and the
// exit code is 0 only when the run went through without an error.
#include "CancelSignal.h"
#include "Command.h"
#include "ConsoleUi.h"
#include "CountingClock.h"
#include "FileArg.h"
#include "FormatArg.h"
#include "Options.h"
#include "Plan.h"
#include "PortArg.h"
#include "ProcessorArg.h"
#include "Report.h"

#include "app/MainTexts.h"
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
#include <optional>
#include <string>
#include <vector>

namespace vardo::cli {
namespace {

// The console Ui that prints the running window's step whenever it lets events through (one
// line per new text).
class StepUi : public ConsoleUi {
 public:
  std::function<std::string()> stepText;
  void processEvents() override {
    pollCancelSignal();
    printStep();
  }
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
  const std::string& portName() const { return link_.name(); }

  void startTiming() {
    setClock(&clock_);
    startMs_ = clock_.nowMs();
  }
  int64_t elapsedMs() { return clock_.nowMs() - startMs_; }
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
// it, the file, then the processor its information block names (unless --processor is given). An
// image that names no processor needs --processor (its page size decides the tunnel's pages).
// `beforeOption` gets the processor as it was before a --processor applied.
int loadImage(const std::string& file, const FlagArgs& a, const Command& cmd, std::optional<int32_t>& beforeOption) {
  std::error_code ec;
  CoTypVar::AKTFILENAME = CoTypVar::limitText(std::filesystem::absolute(file, ec).string(), 255);
  CoTypVar::GETPROZFILEASS();
  if (auto it = a.values.find("--format"); it != a.values.end()) {
    const auto code = parseFormatArg(it->second);
    if (!code) return usageError(cmd, "--format takes " + std::string(kFormatChoices));
    CoTypVar::FILEFORMAT = *code;
  }
  if (const auto problem = inputFileProblem(file)) return fail(*problem);
  const std::string result = fileResultText(RWFiles::LOADFILE(CoTypVar::AKTFILENAME, CoTypVar::FILEFORMAT));
  if (!result.empty()) return fail(result);
  std::string source = "image";
  if (MemRout::PROZNUMMER > 0) CoTypVar::PROZTYP = MemRout::PROZNUMMER;
  if (auto it = a.values.find("--processor"); it != a.values.end()) {
    const auto code = parseProcessorArg(it->second);
    if (!code) return usageError(cmd, unknownProcessorText(it->second));
    // The page size comes from the processor: a processor other than the one the image was built
    // for would have every page written in the wrong places of the fixtures.
    if (const std::string refusal = processorContradiction(*code, a.switches.count("--force") > 0); !refusal.empty()) {
      return fail(refusal);
    }
    beforeOption = CoTypVar::PROZTYP;
    CoTypVar::PROZTYP = *code;
    source = "option";
  }
  if (MemRout::MEMSTOPADR < 10) return fail(TFMainTexts::mainLKORR("Keine Daten im Puffer --> Daten laden."));
  if (source == "image" && MemRout::PROZNUMMER <= 0) {
    return fail(say("the image has no information block naming its processor: give --processor NAME or CODE "
                    "(vardo-cli processors lists them)",
                    "das Image hat keinen Info-Block mit seinem Prozessor: --processor NAME oder CODE angeben "
                    "(vardo-cli processors listet sie auf)"));
  }
  report().fields["processor"] = Json{
      {"code", CoTypVar::PROZTYP}, {"name", CoTypVar::GETPROZNAME(CoTypVar::PROZTYP)}, {"source", source}};
  report().fields["image"] = Json{{"file", CoTypVar::AKTFILENAME},
                                  {"bytes", int64_t(MemRout::MEMSTOPADR) + 1},
                                  {"info", MemRout::DATAINFO},
                                  {"device_type", MemRout::GTYPNR},
                                  {"version", MemRout::MAINVERSNR}};
  return kExitOk;
}

int runDmxProgram(const std::vector<std::string>& args) {
  const Command& cmd = findCommand("dmx-program");
  std::vector<std::string> rest = args;
  const bool dryRun = takeDryRun(rest);
  FlagArgs a;
  std::string error;
  if (!parseFlags(rest, {"--port", "--format", "--processor"},
                  {"--same-version", "--timing", "--force", "--remember"}, a, error)) {
    return usageError(cmd, error);
  }
  if (a.positional.size() != 1) return usageError(cmd, "one image FILE is required");
  Session s;
  if (!s.usePort(a, error)) return usageError(cmd, error);
  std::optional<int32_t> processorBeforeOption;
  if (const int rc = loadImage(a.positional[0], a, cmd, processorBeforeOption); rc != kExitOk) return rc;

  ComRt::OPENCOM(CoTypVar::AKTPORT, CoTypVar::BAUD);
  const bool ready = progrout::TESTPROGRAMMERREADY();
  if (!ready) {
    report().fields["port"] = portJson(s.portName());
    const std::string message = noProgrammerText(s.portName());
    ComRt::CLOSECOM();
    return fail(message);
  }
  planPortAndProgrammer(s.portName());
  planLine(say("image ", "Image ") + CoTypVar::AKTFILENAME + ": " + std::to_string(int64_t(MemRout::MEMSTOPADR) + 1) +
           " Bytes, " + say("version ", "Version ") + std::to_string(MemRout::MAINVERSNR) +
           say(", device type ", ", Geraetetyp ") + std::to_string(MemRout::GTYPNR) + ", " +
           CoTypVar::GETPROZNAME(CoTypVar::PROZTYP) + say(", page ", ", Seite ") +
           std::to_string(CoTypVar::GETPROZPAGEBYTE(CoTypVar::PROZTYP)) + " Bytes");
  planLine(say("program every fixture of device type ", "jedes Geraet vom Typ ") + std::to_string(MemRout::GTYPNR) +
           (a.switches.count("--same-version") ? say(", the same version too", ", auch gleiche Version")
                                               : say(" with another version", " mit anderer Version")) +
           say(" over the DMX line", " ueber die DMX-Leitung programmieren"));
  if (dryRun) {
    ComRt::CLOSECOM();
    return dryRunDone();
  }
  TFProgOverDMX dlg;
  dlg.SETLANGUAGE(CoVarStd::LANGUAGE);
  dlg.FORMSHOW();
  dlg.CB_VProg.checked = a.switches.count("--same-version") > 0;
  s.ui.stepText = [&dlg] { return dlg.LInfo.caption; };
  s.startTiming();
  const CancelOnSignal cancel([&dlg] {
    if (dlg.RUNNING) dlg.BTNCANCELPROGOVDMXCLICK();
    return dlg.RUNNING;
  });
  dlg.BTNPROGOVDMXCLICK();
  ComRt::CLOSECOM();
  s.ui.printStep();
  report().fields["time_ms"] = s.elapsedMs();
  report().fields["result_line"] = dlg.LInfo.caption;
  if (a.switches.count("--timing")) s.printTiming();
  // A --processor holds for this run only, unless --remember makes it the file's.
  if (processorBeforeOption && !a.switches.count("--remember")) {
    CoTypVar::PROZTYP = *processorBeforeOption;
    if (CoTypVar::FILENAMEARY[1] == CoTypVar::AKTFILENAME) CoTypVar::PROZTYPARY[1] = CoTypVar::PROZTYP;
  } else {
    CoTypVar::SETPROZFILEASS();
  }
  saveProgramSettings();
  if (s.ui.errorsShown > 0 || !dlg.LASTRUNOK) {
    return fail(dlg.LInfo.caption.empty() ? say("programming over DMX failed", "Programmieren ueber DMX fehlgeschlagen")
                                          : dlg.LInfo.caption);
  }
  return kExitOk;
}

int runUpdateFirmware(const std::vector<std::string>& args) {
  const Command& cmd = findCommand("update-firmware");
  std::vector<std::string> rest = args;
  const bool dryRun = takeDryRun(rest);
  FlagArgs a;
  std::string error;
  if (!parseFlags(rest, {"--port"}, {"--timing", "--force"}, a, error)) return usageError(cmd, error);
  if (a.positional.size() != 1) return usageError(cmd, "one firmware FILE is required");
  const std::string& file = a.positional[0];
  // Checked before the programmer is restarted into its bootloader, which a refused name would
  // only make restart again.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return fail(say("no such file: ", "Datei nicht gefunden: ") + file);
  Session s;
  if (!s.usePort(a, error)) return usageError(cmd, error);
  if (!UVardo2Update::isFirmwareFileName(file)) {
    return fail(TFMainTexts::mainLKORR("Nur VARDO2 oder VARDO3 - Datei erlaubt !!!"));
  }
  if (!checkProgrammer(s.portName())) return fail(noProgrammerText(s.portName()));
  // What the file says it is, read as the update will read it. A file without information block
  // may be any Intel HEX file, and a wrong one leaves the programmer useless until it is
  // re-flashed: only with --force.
  if (const std::string loadError = RWFiles::LOADFILE(file, RWFiles::INTSTHEX); !loadError.empty()) {
    return fail(loadError);
  }
  const std::string rawTitle = MemRout::DATAINFO;
  const bool hasBlock = !rawTitle.empty();
  const std::optional<int32_t> version =
      hasBlock && MemRout::SIGTYP >= 6 ? std::optional<int32_t>(MemRout::MAINVERSNR & 0xFF) : std::nullopt;
  const std::string title = printableText(rawTitle);
  if (!hasBlock && !a.switches.count("--force")) {
    return fail(say("the file " + file + " has no information block naming what it is; a wrong file leaves the "
                        "programmer useless until it is re-flashed; --force writes it anyway",
                    "die Datei " + file + " hat keinen Info-Block, der sagt, was sie ist; eine falsche Datei macht den "
                        "Programmer unbrauchbar, bis er neu geflasht wird; --force schreibt sie trotzdem"));
  }
  MemRout::CLEARMEM();
  planPortAndProgrammer(s.portName());
  report().fields["firmware_file"] = std::filesystem::absolute(file, ec).string();
  report().fields["firmware_title"] = hasBlock ? Json(rawTitle) : Json(nullptr);
  report().fields["firmware_file_version"] = version ? Json(*version) : Json(nullptr);
  planLine(say("replace the programmer's firmware with ", "die Firmware des Programmers ersetzen durch ") + file +
           (hasBlock ? ": \"" + title + "\"" : say(" (no information block)", " (kein Info-Block)")) +
           (version ? say(", version ", ", Version ") + std::to_string(*version) : std::string()));
  if (dryRun) return dryRunDone();

  s.ui.openFile = std::filesystem::absolute(file, ec).string();
  TFVardo2Update window;
  window.PRGSTATUS = -1;  // no update ran
  std::string lastStatus;
  UpdateMenuFrame frame;
  frame.lkorr = TFMainTexts::mainLKORR;
  frame.setStatus = [&lastStatus](const std::string& t) {
    lastStatus = t;
    if (t.find_first_not_of(' ') != std::string::npos) {
      std::fprintf(stderr, "%s%s\n", say("status: ", "Status: ").c_str(), t.c_str());
    }
  };
  s.ui.stepText = [&window] { return window.L_Info.caption; };
  std::fprintf(stderr, "%s\n",
               say("restarting the programmer into its bootloader ...",
                   "der Programmer wird in seinen Bootloader neu gestartet ...").c_str());
  s.startTiming();
  const CancelOnSignal cancel([&window] { return window.cancel(), true; });
  MI_VARDO2UPDATECLICK(window, frame);
  report().fields["time_ms"] = s.elapsedMs();
  report().fields["status"] = lastStatus;
  if (a.switches.count("--timing")) s.printTiming();
  if (window.PRGSTATUS < 0) return fail(say("no update ran", "kein Update gelaufen"));
  if (window.PRGSTATUS > 0 || s.ui.errorsShown > 0) {
    report().exitReason = lastStatus;
    return kExitFailed;
  }
  report().fields["firmware_version"] = progrout::PGVERS;
  std::fprintf(stderr, "%s %d\n", say("programmer firmware version now", "Firmware-Version des Programmers jetzt").c_str(),
               progrout::PGVERS);
  return kExitOk;
}

const CommandRegistration dmxProgram{Command{
    "dmx-program",
    "FILE --port COMn|PATH [--same-version] [--format " + std::string(kFormatChoices) +
        "] [--processor NAME|CODE [--force]] [--remember] [--timing] [--dry-run|-n]",
    "program the fixtures of the image's device type over the programmer's DMX line; --processor holds for "
    "this run only unless --remember; --dry-run checks the programmer and prints the plan only",
    runDmxProgram}};

const CommandRegistration updateFirmware{Command{
    "update-firmware", "FILE --port COMn|PATH [--force] [--timing] [--dry-run|-n]",
    "replace the programmer's firmware (FILE: Intel HEX named VARDO2_V..., VARDO3_S..., ...); a file without "
    "information block needs --force; --dry-run checks the programmer and prints the plan only",
    runUpdateFirmware}};

}  // namespace
}  // namespace vardo::cli
