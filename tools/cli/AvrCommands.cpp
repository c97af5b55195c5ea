// SPDX-License-Identifier: GPL-3.0-or-later
// vardo-cli program, verify, read, erase, lock: the AVR dialogs of the program driven from the
// shell. Settings (serial number, journals, remembered file settings) are those of the program
// folder, as for the desktop program; the settings file is written after a programming run as
// the program writes it at exit. A progress line goes to stderr; the exit code is 0 only when the
// run ended without error.
#include "CancelSignal.h"
#include "BoardLoop.h"
#include "BoardRecord.h"
#include "Command.h"
#include "ConsoleUi.h"
#include "CountingClock.h"
#include "Events.h"
#include "FileArg.h"
#include "FormatArg.h"
#include "Options.h"
#include "Plan.h"
#include "PortArg.h"
#include "ProcessorArg.h"
#include "Report.h"
#include "StoreArg.h"

#include "app/MainTexts.h"
#include "avr/ChipWalk.h"
#include "avr/PagePlan.h"
#include "avr/ProgMenuCommands.h"
#include "avr/ProgTexts.h"
#include "avr/RunCause.h"
#include "avr/TextCut.h"
#include "buffer/MemRout.h"
#include "common/Sha256.h"
#include "formats/RWFiles.h"
#include "link/ComRt.h"
#include "protocol/progrout.h"
#include "settings/CoTypVar.h"
#include "settings/CoVarStd.h"
#include "settings/SerialNumbers.h"
#include "settings/TextLimit.h"
#include "ui/Clock.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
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
    emitStep(info, percent);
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

// The current file and the Quick-Prog list as the settings file keeps them.
struct FileSettings {
  std::string name = CoTypVar::AKTFILENAME;
  int32_t format = CoTypVar::FILEFORMAT;
  decltype(CoTypVar::FILENAMEARY) names = CoTypVar::FILENAMEARY;
  decltype(CoTypVar::FILEFORMATARY) formats = CoTypVar::FILEFORMATARY;
  decltype(CoTypVar::PROZTYPARY) processors = CoTypVar::PROZTYPARY;
  decltype(CoTypVar::FUSEARY) fuses = CoTypVar::FUSEARY;

  void restore() const {
    CoTypVar::AKTFILENAME = name;
    CoTypVar::FILEFORMAT = format;
    CoTypVar::FILENAMEARY = names;
    CoTypVar::FILEFORMATARY = formats;
    CoTypVar::PROZTYPARY = processors;
    CoTypVar::FUSEARY = fuses;
  }
};

// Everything a command sets up and puts back: the Ui, the settings, the link to --port.
class AvrSession {
 public:
  AvrSession() {
    setUi(&ui);
    loadProgramSettings();
    frame.lkorr = TFMainTexts::mainLKORR;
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
  // Where the processor, the fuses and the order variant come from: "option" (the command line),
  // "remembered" (the settings remembered for the image file), "image" (its information block) or
  // "default" (the settings file).
  std::string processorSource = "default";
  std::string fusesSource = "default";
  std::string variantSource = "default";
  // --remember: the values of this run's options become the file's remembered settings and the
  // settings file's; without it they hold for this run only.
  bool remember = false;
  // --serial: the next serial number, set where the store keeps the numbers.
  std::optional<int32_t> serialOption;
  // Processor, fuses and variant as they were before the options of this run applied.
  struct Values {
    int32_t processor = 0, low = 0, high = 0, ext = 0;
    std::string variant;
    static Values current() {
      return {CoTypVar::PROZTYP, CoTypVar::FUSELOW, CoTypVar::FUSEHIGH, CoTypVar::FUSEEXT, CoTypVar::BLBSTVAR};
    }
    void apply() const {
      CoTypVar::PROZTYP = processor;
      CoTypVar::FUSELOW = low;
      CoTypVar::FUSEHIGH = high;
      CoTypVar::FUSEEXT = ext;
      CoTypVar::BLBSTVAR = variant;
    }
  } beforeOptions;
  bool optionsGiven() const {
    return processorSource == "option" || fusesSource == "option" || variantSource == "option";
  }
  // The image read from standard input (FILE "-"), kept for the run's reloads.
  StdinFile stdinImage;
  bool imageFromStdin = false;
  // The current file and the Quick-Prog list before the image from standard input took their
  // place: the settings file gets these back, never the temporary file.
  FileSettings filesBefore;

  // The image file as the messages, the plan and the record name it: "-" for standard input.
  std::string imageName() const { return imageFromStdin ? std::string("-") : CoTypVar::AKTFILENAME; }
};

// Writes the settings file, and with `fileRecord` the settings remembered for the image file, as
// the program does after a run. The values of this run's options go in only with --remember; a
// run with options but without --remember leaves the remembered record of the file alone.
// An image from standard input leaves the settings file its previous current file and Quick-Prog
// list, never the temporary copy. The run itself goes on with its own values.
void keepSettings(const AvrSession& s, bool fileRecord) {
  const AvrSession::Values runValues = AvrSession::Values::current();
  const bool oneOff = s.optionsGiven() && !s.remember;
  if (oneOff) {
    s.beforeOptions.apply();
    // The Quick-Prog entry the run put first keeps the values from before the options as well.
    if (CoTypVar::FILENAMEARY[1] == CoTypVar::AKTFILENAME) {
      CoTypVar::PROZTYPARY[1] = CoTypVar::PROZTYP;
      CoTypVar::FUSEARY[1] = CoTypVar::packedFuses();
    }
  }
  const FileSettings runFiles;
  if (s.imageFromStdin) {
    s.filesBefore.restore();
  } else if (fileRecord && !oneOff) {
    CoTypVar::SETPROZFILEASS();
  }
  saveProgramSettings();
  runFiles.restore();
  runValues.apply();
}

// --processor: a code or a name of the catalogue; one that contradicts the loaded image's
// information block only with --force.
bool takeProcessor(AvrSession& s, const FlagArgs& p, const Command& cmd, int& exitCode) {
  auto it = p.values.find("--processor");
  if (it == p.values.end()) return true;
  const auto code = parseProcessorArg(it->second);
  if (!code) {
    exitCode = usageError(cmd, unknownProcessorText(it->second));
    return false;
  }
  if (const std::string refusal = processorContradiction(*code, p.switches.count("--force") > 0); !refusal.empty()) {
    exitCode = fail(refusal);
    return false;
  }
  CoTypVar::PROZTYP = *code;
  s.processorSource = "option";
  return true;
}

// Loads FILE as the current image the way the main window opens a file: the settings remembered
// for it first, then the file, then the processor and fuses its information block names. An
// image that names no processor needs --processor: a default from the settings fits no chip in
// particular.
bool loadImage(AvrSession& s, const std::string& file, const FlagArgs& p, const Command& cmd, int& exitCode) {
  std::optional<int32_t> format;
  if (auto it = p.values.find("--format"); it != p.values.end()) {
    format = parseFormatArg(it->second);
    if (!format) {
      exitCode = usageError(cmd, "--format takes " + std::string(kFormatChoices));
      return false;
    }
  }
  if (isStdio(file)) {
    // Standard input has no settings remembered for it; its format is the option's or its content's.
    std::string error;
    if (!s.stdinImage.take(error)) {
      exitCode = fail(error);
      return false;
    }
    s.imageFromStdin = true;
    s.filesBefore = FileSettings();
    CoTypVar::AKTFILENAME = s.stdinImage.path();
    CoTypVar::FILEFORMAT = format.value_or(formatByContent(s.stdinImage.bytes()));
  } else {
    if (const auto problem = inputFileProblem(file)) {
      exitCode = fail(*problem);
      return false;
    }
    std::error_code ec;
    CoTypVar::AKTFILENAME = CoTypVar::limitText(std::filesystem::absolute(file, ec).string(), 255);
    if (CoTypVar::GETPROZFILEASS()) s.processorSource = s.fusesSource = "remembered";
    if (format) CoTypVar::FILEFORMAT = *format;
  }
  const std::string result = fileResultText(RWFiles::LOADFILE(CoTypVar::AKTFILENAME, CoTypVar::FILEFORMAT));
  if (!result.empty()) {
    exitCode = fail(result);
    return false;
  }
  if (MemRout::MEMSTOPADR < 10) {
    exitCode = fail(TFMainTexts::mainLKORR("Keine Daten im Puffer --> Daten laden."));
    return false;
  }
  if (MemRout::PROZNUMMER > 0) {
    CoTypVar::PROZTYP = MemRout::PROZNUMMER;
    CoTypVar::FUSELOW = MemRout::PROZFUSEL;
    CoTypVar::FUSEHIGH = MemRout::PROZFUSEH;
    CoTypVar::FUSEEXT = MemRout::PROZFUSEE;
    s.processorSource = s.fusesSource = "image";
  } else if (!p.values.count("--processor")) {
    exitCode = fail(say("the image has no information block naming its processor: give --processor NAME or CODE "
                        "(vardo-cli processors lists them)",
                        "das Image hat keinen Info-Block mit seinem Prozessor: --processor NAME oder CODE angeben "
                        "(vardo-cli processors listet sie auf)"));
    return false;
  }
  s.beforeOptions = AvrSession::Values::current();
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
bool takeFuses(AvrSession& s, const FlagArgs& p, const Command& cmd, int& exitCode) {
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
  s.fusesSource = "option";
  return true;
}

// --serial and --station: the serial text is the station in two digits and the number in six;
// beyond them it would repeat another station's numbers.
bool takeSerialSettings(AvrSession& s, const FlagArgs& p, const Command& cmd, int& exitCode) {
  std::optional<int32_t> serial;
  if (auto it = p.values.find("--serial"); it != p.values.end()) {
    serial = parseNumber(it->second, 10, 0, CoTypVar::MAXBLSERNR);
    if (!serial) {
      exitCode = usageError(cmd, "--serial takes 0..999999");
      return false;
    }
  }
  if (auto it = p.values.find("--station"); it != p.values.end()) {
    const auto n = parseNumber(it->second, 10, 1, CoTypVar::MAXBLPGNR);
    if (!n) {
      exitCode = usageError(cmd, "--station takes 1..99 (with three digits the serial texts would repeat "
                                 "another station's)");
      return false;
    }
    CoTypVar::BLPGNR = *n;
  }
  s.serialOption = serial;
  if (auto it = p.values.find("--variant"); it != p.values.end()) {
    CoTypVar::BLBSTVAR = avr::cutText(it->second, 8);
    s.variantSource = "option";
  }
  return true;
}

// A cancelled run leaves the target in reset; the run was asked to release it at its end.
void releaseResetAfterCancel() {
  ComRt::OPENCOM(CoTypVar::AKTPORT, CoTypVar::BAUD);
  if (progrout::TESTPROGRAMMERREADY()) progrout::RELEASERESET();
  ComRt::CLOSECOM();
}

std::string sourceText(const std::string& source, const char* option) {
  if (source == "image") return say("from the image", "aus dem Image");
  if (source == "option") return say("from the option ", "aus der Option ") + option;
  if (source == "remembered") return say("remembered for the file", "fuer die Datei gemerkt");
  return say("from the settings (default)", "aus den Einstellungen (Vorgabe)");
}

std::string hex2(int32_t v) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", unsigned(v & 0xFF));
  return text;
}

std::string yesNo(bool b) { return b ? say("yes", "ja") : say("no", "nein"); }

// The processor, fuses, serial number and steps of a programming run, as plan lines and report
// fields. Fuses are written only by the page-wise families (codes 20 and above).
void planProgramming(const AvrSession& s, const TProgAvr& dlg) {
  Report& r = report();
  const int32_t code = CoTypVar::PROZTYP;
  r.fields["image"] = Json{{"file", s.imageName()},
                           {"bytes", int64_t(MemRout::MEMSTOPADR) + 1},
                           {"info", MemRout::DATAINFO}};
  planLine(say("image ", "Image ") + s.imageName() + ", " + std::to_string(int64_t(MemRout::MEMSTOPADR) + 1) +
           " Bytes" + (MemRout::DATAINFO.empty() ? "" : ", \"" + MemRout::DATAINFO + "\""));
  r.fields["processor"] = Json{{"code", code}, {"name", CoTypVar::GETPROZNAME(code)}, {"source", s.processorSource}};
  planLine(say("processor ", "Prozessor ") + CoTypVar::GETPROZNAME(code) + " (" + say("code ", "Code ") +
           std::to_string(code) + ") " + sourceText(s.processorSource, "--processor"));
  const bool fusesWritten = code >= CoTypVar::ATMEGABEGIN && code <= CoTypVar::ATINYEND;
  r.fields["fuses"] = Json{{"ext", CoTypVar::FUSEEXT},   {"high", CoTypVar::FUSEHIGH},
                           {"low", CoTypVar::FUSELOW},   {"source", s.fusesSource},
                           {"written", fusesWritten}};
  if (fusesWritten) {
    std::string line = say("fuses ext ", "Fuses Ext ") + hex2(CoTypVar::FUSEEXT) + " high " +
                       hex2(CoTypVar::FUSEHIGH) + " low " + hex2(CoTypVar::FUSELOW) + " " +
                       sourceText(s.fusesSource, "--fuses");
    if (s.fusesSource == "default" || s.fusesSource == "remembered") {
      line += say(" (the image has none)", " (das Image hat keine)");
    }
    planLine(line);
  } else {
    planLine(say("fuses: none written for this processor family", "Fuses: bei dieser Prozessorfamilie keine"));
  }
  if (TProgAvr::TSTBLSERPATCHPOS() > 0) {
    const std::string serial = TProgAvr::MRGSERNR(CoTypVar::BLSERNR, CoTypVar::BLPGNR).substr(0, 8);
    r.fields["serial"] = Json{{"text", serial},
                              {"number", CoTypVar::BLSERNR},
                              {"station", CoTypVar::BLPGNR},
                              {"variant", CoTypVar::BLBSTVAR},
                              {"variant_source", s.variantSource}};
    planLine(say("serial number ", "Seriennummer ") + serial + say(", variant \"", ", Variante \"") +
             printableText(CoTypVar::BLBSTVAR) + "\" " + sourceText(s.variantSource, "--variant"));
  } else {
    r.fields["serial"] = nullptr;
    planLine(say("serial number: none (the image has no serial-number area)",
                 "Seriennummer: keine (das Image hat keinen Seriennummernbereich)"));
  }
  if (fusesWritten) {
    const avr::PagePlan pages = avr::programPages(code, dlg.ChErase.checked);
    r.fields["pages"] = Json{{"send", pages.pagesToSend()}, {"span", pages.pages()}, {"page_bytes", pages.pageBytes}};
    planLine(say("pages to send: ", "Seiten zu senden: ") + std::to_string(pages.pagesToSend()) + say(" of ", " von ") +
             std::to_string(pages.pages()) +
             (pages.pagesToSend() < pages.pages()
                  ? say(" (the others hold only 0xFF and stay erased)", " (die anderen enthalten nur 0xFF und bleiben geloescht)")
                  : ""));
  } else {
    r.fields["pages"] = nullptr;
  }
  r.fields["steps"] = Json{{"erase", dlg.ChErase.checked},
                           {"verify", dlg.ChVerify.checked},
                           {"verify_all", dlg.ChVerify.checked && dlg.ChVerifyAll.checked},
                           {"lock", dlg.ChSetLock.checked},
                           {"reset_release", dlg.ChReset.checked}};
  planLine(say("erase ", "Loeschen ") + yesNo(dlg.ChErase.checked) + say(", verify ", ", Pruefen ") +
           yesNo(dlg.ChVerify.checked) +
           (dlg.ChVerify.checked && dlg.ChVerifyAll.checked ? say(" (all pages)", " (alle Seiten)") : "") +
           say(", lock ", ", Sperren ") + yesNo(dlg.ChSetLock.checked) +
           say(", reset release ", ", Reset freigeben ") + yesNo(dlg.ChReset.checked));
}

// --repeat [N]: taken out of `args` before the flags are parsed; 0 = until Ctrl-C.
std::optional<int64_t> takeRepeat(std::vector<std::string>& args, bool& bad) {
  std::optional<int64_t> repeat;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string value;
    if (args[i] == "--repeat") {
      if (i + 1 < args.size() && !args[i + 1].empty() && args[i + 1].find_first_not_of("0123456789") == std::string::npos) {
        value = args[i + 1];
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      }
    } else if (args[i].rfind("--repeat=", 0) == 0) {
      value = args[i].substr(9);
      bad = value.empty();
    } else {
      continue;
    }
    args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
    --i;
    const auto n = value.empty() ? std::optional<int32_t>(0) : parseNumber(value, 10, 1, 1000000);
    if (!n) bad = true;
    repeat = n.value_or(0);
  }
  return repeat;
}

// The report's "difference": the first one and how many bytes differ.
Json differenceJson(const avr::ChipDifference& d, const avr::DifferenceCount& count) {
  return Json{{"address", d.adr},
              {"expected", d.expected},
              {"read", d.read},
              {"bytes", std::max<int64_t>(count.bytes, 1)},
              {"bytes_complete", count.complete}};
}

// Why a programming run failed, beyond the dialog's line: the dialog's own second line (where
// the programmer was lost, the verify's first difference and count), with the same in the report.
// Empty when the dialog's line says it all (cancelled, refused).
std::string programFailureCause(const TProgAvr& dlg) {
  if (cancelledBySignal() || dlg.PROGESC) return {};
  if (dlg.LOSTADR >= 0) {
    report().fields["lost_at"] = dlg.LOSTADR;
  } else if (dlg.FIRSTDIFF.adr >= 0 && dlg.FIRSTDIFF.read < 0) {
    report().fields["lost_at"] = dlg.FIRSTDIFF.adr;
  } else if (dlg.FIRSTDIFF.adr >= 0) {
    report().fields["difference"] = differenceJson(dlg.FIRSTDIFF, dlg.DIFFCOUNT);
  } else {
    return {};
  }
  return dlg.LCause.caption;
}

std::string notReleasedText(const std::string& file, const std::optional<std::string>& sha, const std::string& expected) {
  if (!sha) return say("cannot read the image ", "Image nicht lesbar: ") + file;
  return say("the image " + file + " is not the released one: its SHA-256 is " + *sha + ", expected " + expected,
             "das Image " + file + " ist nicht das freigegebene: sein SHA-256 ist " + *sha + ", erwartet " + expected);
}

BoardResult programBoard(AvrSession& s, TProgAvr& dlg, CountingClock& clock, BoardOptions& o) {
  BoardResult b;
  const int64_t startMs = clock.nowMs();
  // The image the run reads (again, when it reloads the file) and the serial number it patches,
  // both settled before any command reaches the device.
  const std::optional<std::string> imageSha = sha256OfFile(CoTypVar::AKTFILENAME);
  std::string refusal;
  if (o.expectSha256 && dlg.CBReloadFile.checked && imageSha != o.expectSha256) {
    refusal = notReleasedText(s.imageName(), imageSha, *o.expectSha256);
  }
  if (refusal.empty()) refusal = startBoard(s.link.name(), s.imageName(), o, imageSha);
  if (refusal.empty()) {
    b.board = o.started->board;
    if (const auto n = CoTypVar::reservedSerialNumber()) {
      emitEvent("serial", Json{{"serial", TProgAvr::MRGSERNR(*n, CoTypVar::BLPGNR).substr(0, 8)}});
    }
    dlg.BTNPROGAVRCLICK();
    s.ui.printProgress();
    s.ui.endLine();
    b.ok = dlg.LASTRUNOK;
    b.info = dlg.LInfo.caption;
    if (!b.ok) {
      const std::string cause = programFailureCause(dlg);
      if (!cause.empty()) b.info += (b.info.empty() ? "" : " ") + cause;
    }
    b.serial = dlg.LASTSERIAL;
  } else {
    dlg.CHIPCHANGED = false;
    dlg.LASTSERIAL.clear();
    b.info = refusal;
    b.stop = true;
    b.board = production::newBoardId();
    fail(refusal);
  }
  b.ms = clock.nowMs() - startMs;
  const bool refused = b.stop;
  if (const std::string error = finishBoard(s.link.name(), s.imageName(), dlg, o, b, imageSha); !error.empty()) {
    // A board the record does not know must not be followed by more (a refused board's line
    // failing after its refusal says nothing new).
    if (!refused) fail(error);
    b.ok = false;
    b.stop = true;
  }
  return b;
}

// --expect-sha256, --record, --operator.
bool takeBoardOptions(const FlagArgs& p, const Command& cmd, BoardOptions& o, int& exitCode) {
  std::string error;
  if (!takeStoreOptions(p.values, o.store, error)) {
    exitCode = usageError(cmd, error);
    return false;
  }
  o.operatorName = flagValue(p.values, "--operator");
  if (o.operatorName && o.operatorName->empty()) {
    exitCode = usageError(cmd, "--operator takes a NAME");
    return false;
  }
  if (auto hex = flagValue(p.values, "--expect-sha256")) {
    std::transform(hex->begin(), hex->end(), hex->begin(), [](char c) { return char(std::tolower(uint8_t(c))); });
    if (hex->size() != 64 || hex->find_first_not_of("0123456789abcdef") != std::string::npos) {
      exitCode = usageError(cmd, "--expect-sha256 takes the 64 hexadecimal digits of a SHA-256 (as sha256sum prints it)");
      return false;
    }
    o.expectSha256 = *hex;
  }
  // Before any device command: a record that cannot take a line, a database that does not
  // answer or lacks its tables refuse the run.
  if (const std::string refusal = o.store.store->check(); !refusal.empty()) {
    exitCode = fail(refusal);
    return false;
  }
  return true;
}

const std::set<std::string> kProgramValueFlags{
    "--port",     "--format", "--processor",     "--fuses",          "--serial", "--station", "--variant",
    "--record",   "--operator", "--expect-sha256", "--programmer-wait", "--store", "--pool"};
const std::set<std::string> kProgramSwitches{"--no-reload", "--no-erase", "--verify",   "--no-verify", "--verify-all",
                                                "--no-lock",   "--no-reset", "--timing",   "--force",
                                                "--remember",  "--program-present"};

}  // namespace

int checkProgramImage(std::vector<std::string> args, const Command& cmd) {
  bool badRepeat = false;
  (void)takeRepeat(args, badRepeat);
  (void)takeDryRun(args);
  FlagArgs p;
  std::string error;
  if (!parseFlags(args, kProgramValueFlags, kProgramSwitches, p, error)) return usageError(cmd, error);
  if (p.positional.size() != 1) return usageError(cmd, "one image FILE is required");
  if (isStdio(p.positional[0])) return kExitOk;
  AvrSession s;
  int exitCode = kExitOk;
  if (!loadImage(s, p.positional[0], p, cmd, exitCode) || !takeProcessor(s, p, cmd, exitCode)) return exitCode;
  TProgAvr& dlg = s.dialogs.ProgAvr;
  dlg.SETLANGUAGE(CoVarStd::LANGUAGE);
  if (const std::string refusal = dlg.refusalReason(); !refusal.empty()) return fail(refusal);
  return kExitOk;
}

namespace {

int runProgram(std::vector<std::string> args) {
  const Command& cmd = findCommand("program");
  bool badRepeat = false;
  const std::optional<int64_t> repeat = takeRepeat(args, badRepeat);
  if (badRepeat) return usageError(cmd, "--repeat takes a board count 1..1000000 (or none: until Ctrl-C)");
  const bool dryRun = takeDryRun(args);
  FlagArgs p;
  std::string error;
  if (!takeEventsOption(args, error)) return usageError(cmd, error);
  if (!parseFlags(args, kProgramValueFlags, kProgramSwitches, p, error)) {
    return usageError(cmd, error);
  }
  if (p.positional.size() != 1) return usageError(cmd, "one image FILE is required");
  if (p.switches.count("--program-present") && !repeat) return usageError(cmd, "--program-present goes with --repeat");
  if (p.switches.count("--verify-all") && p.switches.count("--no-verify")) {
    return usageError(cmd, "--verify-all goes with the verify, not with --no-verify");
  }
  int64_t programmerWaitMs = 60000;
  if (auto wait = flagValue(p.values, "--programmer-wait")) {
    const auto n = parseNumber(*wait, 10, 1, 86400);
    if (!n || !repeat) return usageError(cmd, "--programmer-wait takes 1..86400 seconds, with --repeat");
    programmerWaitMs = int64_t(*n) * 1000;
  }
  AvrSession s;
  int exitCode = kExitOk;
  BoardOptions boardOptions;
  if (!connect(s, p, cmd, exitCode) || !takeBoardOptions(p, cmd, boardOptions, exitCode) ||
      !loadImage(s, p.positional[0], p, cmd, exitCode) || !takeProcessor(s, p, cmd, exitCode) ||
      !takeFuses(s, p, cmd, exitCode) || !takeSerialSettings(s, p, cmd, exitCode)) {
    return exitCode;
  }
  s.remember = p.switches.count("--remember") > 0;
  boardOptions.storeWaitMs = programmerWaitMs;
  // Before any device command: the image is the released one and fits the chip, the serial
  // number is set where the store keeps it, and the first board is started (its number reserved
  // and its started entry written), so that the plan names the number the chip gets. A dry run
  // starts nothing: its plan names the number the next run would take.
  if (boardOptions.expectSha256) {
    const auto sha = sha256OfFile(CoTypVar::AKTFILENAME);
    if (sha != boardOptions.expectSha256) {
      return fail(notReleasedText(s.imageName(), sha, *boardOptions.expectSha256));
    }
  }
  TProgAvr& dlg = s.dialogs.ProgAvr;
  dlg.SETLANGUAGE(CoVarStd::LANGUAGE);
  dlg.FORMSHOW();
  dlg.FORMACTIVATE();
  if (const std::string refusal = dlg.refusalReason(); !refusal.empty()) return fail(refusal);
  if (s.serialOption) {
    if (boardOptions.store.conninfo.empty()) {
      CoTypVar::setSerialNumberByHand(*s.serialOption);
    } else if (!dryRun) {
      const std::string refusal = boardOptions.store.store->setNext(*s.serialOption, p.switches.count("--force") > 0);
      if (!refusal.empty()) return fail(refusal);
    }
  }
  if (!dryRun) {
    const std::string refusal = startBoard(s.link.name(), s.imageName(), boardOptions, sha256OfFile(CoTypVar::AKTFILENAME));
    if (!refusal.empty()) return fail(refusal);
  }
  if (!checkProgrammer(s.link.name())) {
    const std::string why = noProgrammerText(s.link.name());
    BoardResult none;
    none.info = why;
    if (boardOptions.startedNumber) boardOptions.store.store->giveBack(*boardOptions.startedNumber);
    if (const std::string unkept = finishBoard(s.link.name(), s.imageName(), dlg, boardOptions, none, sha256OfFile(CoTypVar::AKTFILENAME));
        !unkept.empty()) {
      fail(unkept);
    }
    return fail(why);
  }
  // The file was loaded just now; a reload would let the image's information block override
  // a --processor or --fuses given here.
  const bool overridden = p.values.count("--processor") || p.values.count("--fuses");
  dlg.CBReloadFile.checked = !p.switches.count("--no-reload") && !overridden;
  dlg.ChErase.checked = !p.switches.count("--no-erase");
  dlg.ChVerify.checked = !p.switches.count("--no-verify");
  dlg.ChVerifyAll.checked = p.switches.count("--verify-all") > 0;
  dlg.ChSetLock.checked = !p.switches.count("--no-lock");
  dlg.ChReset.checked = !p.switches.count("--no-reset");
  if (dryRun && !boardOptions.store.conninfo.empty()) {
    const production::PoolStatus pool = boardOptions.store.store->pool();
    if (pool.next) CoTypVar::BLSERNR = s.serialOption ? std::max(*s.serialOption, *pool.next) : *pool.next;
  }
  planPortAndProgrammer(s.link.name());
  planProgramming(s, dlg);
  if (dryRun) {
    // What the run itself would refuse before erasing anything.
    if (const std::string refusal = dlg.refusalReason(); !refusal.empty()) return fail(refusal);
    return dryRunDone();
  }
  emitEvent("ready", Json{{"device", report().fields["port"].value("device", "")}, {"programmer", programmerJson()}});
  s.ui.progressLine = [&dlg] { return progressText(dlg.LInfo, dlg.ProgBar); };
  CountingClock countingClock;
  setClock(&countingClock);
  const int64_t startMs = countingClock.nowMs();
  bool allOk = true;
  std::string failText;
  LoopEnd loopEnd = LoopEnd::Done;
  // One board: a second Ctrl-C (the first one in a loop) cancels it at its next safe point. A
  // run that failed because the programmer stopped answering keeps its serial number used.
  bool lostAsked = false, lost = false;
  dlg.keepSerialAfterFailure = [&] {
    lostAsked = true;
    lost = !(progrout::TESTPROGRAMMERREADY() && progrout::PROGRTYP == progrout::VARDO);
    return lost;
  };
  const auto oneBoard = [&] {
    lostAsked = lost = false;
    BoardResult b;
    {
      const CancelOnSignal cancel([&dlg] {
        if (dlg.RUNNING) dlg.BTNPROGCANCELCLICK();
        return dlg.RUNNING;
      });
      b = programBoard(s, dlg, countingClock, boardOptions);
    }
    if (cancelledBySignal() && dlg.ChReset.checked) releaseResetAfterCancel();
    if (!b.ok && !b.stop && !cancelledBySignal() && !lostAsked) lost = !programmerAnswers();
    if (lost && !repeat) {
      std::fprintf(stderr, "vardo-cli: %s\n",
                   say("programmer not answering on " + s.link.name(), "Programmer antwortet nicht auf " + s.link.name())
                       .c_str());
    }
    return b;
  };
  if (repeat) {
    BoardLoopSetup setup;
    setup.count = *repeat;
    setup.port = s.link.name();
    setup.programmerWaitMs = programmerWaitMs;
    setup.device = absoluteDevicePath(report().fields["port"].value("device", ""));
    setup.programPresent = p.switches.count("--program-present") > 0;
    const LoopResult loop = runBoardLoop(setup, [&] {
      const BoardResult b = oneBoard();
      keepSettings(s, false);  // the next serial number survives an interrupted loop
      return BoardOutcome{b.ok, b.serial, b.ms, b.info, b.stop, lost, b.board};
    });
    allOk = loop.allPassed && loop.end != LoopEnd::NoProgrammer && loop.end != LoopEnd::Output;
    loopEnd = loop.end;
    if (boardOptions.started) {
      // The loop ended before the board started for it reached the cable: never touched.
      BoardResult none;
      none.info = say("no board was programmed: the loop ended before it", "keine Platine programmiert: die Schleife endete davor");
      if (boardOptions.startedNumber) boardOptions.store.store->giveBack(*boardOptions.startedNumber);
      if (const std::string unkept = finishBoard(s.link.name(), s.imageName(), dlg, boardOptions, none, sha256OfFile(CoTypVar::AKTFILENAME));
          !unkept.empty()) {
        fail(unkept);
      }
    }
  } else {
    const BoardResult b = oneBoard();
    report().fields["programmer_lost"] = lost;
    allOk = b.ok;
    report().fields["serial_programmed"] = b.ok && !b.serial.empty() ? Json(b.serial) : Json(nullptr);
    report().fields["result_line"] = b.info;
    failText = b.info;
  }
  const int64_t runMs = countingClock.nowMs() - startMs;
  setClock(nullptr);
  report().fields["bytes_programmed"] =
      std::min<int64_t>(int64_t(MemRout::MEMSTOPADR) + 1, CoTypVar::GETPROZSIZEINBYTE(CoTypVar::PROZTYP));
  report().fields["time_ms"] = runMs;
  report().fields["prescribed_waits_ms"] = countingClock.slept;
  if (p.switches.count("--timing")) {
    std::fprintf(stderr, "timing: run %lld ms, prescribed waits %lld ms\n", (long long)runMs,
                 (long long)countingClock.slept);
  }
  keepSettings(s, true);
  if (loopEnd == LoopEnd::Signal) {
    std::fprintf(stderr, "vardo-cli: %s\n", say("stopped", "gestoppt").c_str());
    report().exitReason = "stopped";
    return kExitCancelled;
  }
  if (loopEnd == LoopEnd::NoProgrammer) {
    return fail(say("programmer not answering on ", "Programmer antwortet nicht auf ") + s.link.name());
  }
  if (loopEnd == LoopEnd::Output) return fail(say("the output cannot be written", "die Ausgabe ist nicht schreibbar"));
  if (!allOk) {
    if (repeat) return fail(say("not every board passed", "nicht jede Platine bestanden"));
    return fail(failText.empty() ? say("programming failed", "Programmieren fehlgeschlagen") : failText);
  }
  return kExitOk;
}

// Opens the link and checks the programmer as the main menu does before the compare and
// read-back dialogs; false (with the menu's message and the port's reason) when no programmer
// answered.
bool openProgrammer(const AvrSession& s, int& exitCode) {
  ComRt::OPENCOM(CoTypVar::AKTPORT, CoTypVar::BAUD);
  if (progrout::TESTPROGRAMMERREADY()) {
    report().fields["port"] = portJson(s.link.name());
    report().fields["programmer"] = programmerJson();
    return true;
  }
  exitCode = fail(noProgrammerText(s.link.name()));
  ComRt::CLOSECOM();
  return false;
}

void reportProcessor(const AvrSession& s) {
  report().fields["processor"] = Json{{"code", CoTypVar::PROZTYP},
                                      {"name", CoTypVar::GETPROZNAME(CoTypVar::PROZTYP)},
                                      {"source", s.processorSource}};
}

int runVerify(const std::vector<std::string>& args) {
  const Command& cmd = findCommand("verify");
  FlagArgs p;
  std::string error;
  if (!parseFlags(args, {"--port", "--format", "--processor"}, {"--force"}, p, error)) return usageError(cmd, error);
  if (p.positional.size() != 1) return usageError(cmd, "one image FILE is required");
  AvrSession s;
  int exitCode = kExitOk;
  if (!connect(s, p, cmd, exitCode) || !loadImage(s, p.positional[0], p, cmd, exitCode) ||
      !takeProcessor(s, p, cmd, exitCode) || !openProgrammer(s, exitCode)) {
    return exitCode;
  }
  reportProcessor(s);
  TVerifyAvr& dlg = s.dialogs.VerifyAvr;
  dlg.FORMSHOW();
  s.ui.progressLine = [&dlg] { return progressText(dlg.LInfo, dlg.VerifyBar); };
  const int64_t startMs = clock().nowMs();
  dlg.STARTVERIFYCLICK();
  report().fields["time_ms"] = clock().nowMs() - startMs;
  std::string cause;
  if (!dlg.LASTRUNOK && !cancelledBySignal() && !dlg.LCause.caption.empty()) {
    // The dialog's second line; the report gets where and how much.
    if (dlg.FIRSTDIFF.adr >= 0 && dlg.FIRSTDIFF.read >= 0) {
      report().fields["difference"] = differenceJson(dlg.FIRSTDIFF, dlg.DIFFCOUNT);
    } else {
      report().fields["lost_at"] = dlg.FIRSTDIFF.adr >= 0 ? dlg.FIRSTDIFF.adr : dlg.REACHED;
    }
    cause = dlg.LCause.caption;
  }
  ComRt::CLOSECOM();
  s.ui.endLine();
  report().fields["bytes_compared"] =
      std::min<int64_t>(int64_t(MemRout::MEMSTOPADR) + 1, CoTypVar::GETPROZSIZEINBYTE(CoTypVar::PROZTYP));
  const std::string line = dlg.LInfo.caption + (cause.empty() ? "" : " " + cause);
  report().fields["result_line"] = line;
  if (!dlg.LASTRUNOK) return fail(line);
  std::fprintf(stderr, "%s\n", dlg.LInfo.caption.c_str());
  return kExitOk;
}

int runRead(const std::vector<std::string>& args) {
  const Command& cmd = findCommand("read");
  FlagArgs p;
  std::string error;
  if (!parseFlags(args, {"--port", "--format", "--processor"}, {"--force"}, p, error)) return usageError(cmd, error);
  if (p.positional.size() != 1) return usageError(cmd, "one OUTPUT file is required");
  if (!p.values.count("--processor")) return usageError(cmd, "--processor is required");
  const std::string& output = p.positional[0];
  if (isStdio(output) && jsonOutput()) return usageError(cmd, "--json and OUTPUT - both want standard output");
  // Before the chip is read: a read-back that cannot be saved is lost.
  if (const auto problem = outputFileProblem(output)) return fail(*problem);
  AvrSession s;
  int exitCode = kExitOk;
  if (!connect(s, p, cmd, exitCode) || !takeProcessor(s, p, cmd, exitCode)) return exitCode;
  int32_t format = CoTypVar::FILEFORMAT;
  if (auto it = p.values.find("--format"); it != p.values.end()) {
    const auto code = parseFormatArg(it->second);
    if (!code) return usageError(cmd, "--format takes " + std::string(kFormatChoices));
    format = *code;
  }
  if (!openProgrammer(s, exitCode)) return exitCode;
  reportProcessor(s);
  TFReadAvr& dlg = s.dialogs.ReadAvr;
  dlg.FORMSHOW();
  s.ui.progressLine = [&dlg] { return progressText(dlg.LInfo, dlg.VerifyBar); };
  // Data whose information block names a larger chip than --processor are saved only with --force.
  const bool force = p.switches.count("--force") > 0;
  if (force) s.ui.answer = Button::Yes;
  const int64_t startMs = clock().nowMs();
  dlg.STARTVERIFYCLICK();
  report().fields["time_ms"] = clock().nowMs() - startMs;
  ComRt::CLOSECOM();
  s.ui.endLine();
  const std::string line = dlg.LInfo.caption + (dlg.LCause.caption.empty() ? "" : " " + dlg.LCause.caption);
  report().fields["result_line"] = line;
  if (!dlg.LASTRUNOK) {
    if (!dlg.LCause.caption.empty() && dlg.LInfo.background == colours::Red && !force) {
      return fail(line + say(" (--force saves them all the same)", " (--force speichert sie trotzdem)"));
    }
    return fail(line);
  }

  const std::string saved = saveImageFile(output, format);
  if (!saved.empty()) return fail(saved);
  report().fields["output"] = Json{{"file", p.positional[0]},
                                   {"format", std::string(kFormatNames[size_t(format)])},
                                   {"bytes", CoTypVar::GETPROZSIZEINBYTE(CoTypVar::PROZTYP)}};
  std::fprintf(stderr, "%s\n", dlg.LInfo.caption.c_str());
  return kExitOk;
}

// erase and lock: the menu commands, the command itself being the confirmation.
int runMenuCommand(const char* name, void (*command)(AvrDialogs&, const ProgMenuFrame&),
                   const std::vector<std::string>& args) {
  const Command& cmd = findCommand(name);
  std::vector<std::string> rest = args;
  const bool dryRun = takeDryRun(rest);
  FlagArgs p;
  std::string error;
  if (!parseFlags(rest, {"--port", "--processor"}, {}, p, error)) return usageError(cmd, error);
  if (!p.positional.empty()) return usageError(cmd, "unexpected argument '" + p.positional[0] + "'");
  AvrSession s;
  int exitCode = kExitOk;
  if (!connect(s, p, cmd, exitCode) || !takeProcessor(s, p, cmd, exitCode)) return exitCode;
  if (!checkProgrammer(s.link.name())) return fail(noProgrammerText(s.link.name()));
  planPortAndProgrammer(s.link.name());
  reportProcessor(s);
  planLine(say("processor ", "Prozessor ") + CoTypVar::GETPROZNAME(CoTypVar::PROZTYP) + " (" + say("code ", "Code ") +
           std::to_string(CoTypVar::PROZTYP) + ") " + sourceText(s.processorSource, "--processor"));
  planLine(std::string(name) == "erase" ? say("erase the chip", "den Chip loeschen")
                                        : say("set the lock bits (lock byte E0)", "Lock-Bits setzen (Lock-Byte E0)"));
  if (dryRun) return dryRunDone();
  s.ui.answer = Button::Yes;
  command(s.dialogs, s.frame);
  if (s.ui.errorsShown > 0) return kExitFailed;
  if (s.ui.lastInfo.empty()) return fail(Prog::LKORR("Keine Verbindung um AVR-Prozessor"));
  return kExitOk;
}

}  // namespace

const std::string& programOptionsHelp() {
  static const std::string text =
      "  --port PORT         COM1..COM10 (through ComPortsW.TXT) or a device path\n"
      "  --format FMT        format of FILE (default: the one remembered for it; - by content)\n"
      "  --processor NAME|CODE  the chip, over the image's own (one it contradicts: only with --force)\n"
      "  --force             program with a --processor that contradicts the image's information block\n"
      "  --fuses EXT:HIGH:LOW   the fuse bytes in hexadecimal, over the image's own\n"
      "  --no-reload, --no-erase, --no-verify, --no-lock, --no-reset   leave that step out\n"
      "                      (after the erase, pages holding only 0xFF are not sent, and the\n"
      "                      verify reads only the pages sent; --no-erase sends every page)\n"
      "  --verify-all        the verify also reads the pages not sent and checks they hold 0xFF\n"
      "  --serial N          the serial number (0..999999) for images with a serial-number area\n"
      "  --station N         the programmer number (1..99) in the serial text\n"
      "  --variant TEXT      the order variant (8 characters)\n"
      "  --remember          --processor, --fuses and --variant become the file's remembered settings\n"
      "  --record FILE       append a started line before and a result line after each board\n"
      "  --store CONNINFO    serial numbers and record in a PostgreSQL database shared by a line\n"
      "                      (a libpq connection string or URI; default: VARDO_STORE, else the\n"
      "                      program folder); --serial moves its pool only upward unless --force\n"
      "  --pool NAME         the serial-number pool in the store (default \"default\")\n"
      "  --operator NAME     the operator named in the record\n"
      "  --expect-sha256 HEX refuse an image file with another SHA-256\n"
      "  --repeat [N]        N boards one after the other (without N: until Ctrl-C)\n"
      "  --programmer-wait SECONDS  how long a board loop waits for a programmer (or a store) that\n"
      "                      stopped answering (default 60)\n"
      "  --program-present   with --repeat: program the board on the cable at the start even when\n"
      "                      the last loop on this programmer passed it and never saw it taken off\n"
      "  --timing            how long the run took and how much of it were prescribed waits\n"
      "  -n, --dry-run       check the programmer and print the plan; change nothing\n";
  return text;
}

namespace {

const CommandRegistration programRegistration{Command{
    "program",
    "FILE|- --port COM1..COM10|DEVICE [--format FMT] [--processor NAME|CODE [--force]] [--fuses EXT:HIGH:LOW] "
    "[--no-reload] [--no-erase] [--no-verify|--verify-all] [--no-lock] [--no-reset] [--serial N] [--station N] "
    "[--variant TEXT] [--remember] [--record FILE] [--store CONNINFO] [--pool NAME] [--operator NAME] "
    "[--expect-sha256 HEX] [--repeat [N]] [--programmer-wait SECONDS] [--program-present] [--timing] [--dry-run|-n]",
    "program an AVR with the image FILE (reload, serial number, erase, program, verify, lock, "
    "reset release, history journal); --fuses wins over the image's own; a --processor that contradicts "
    "the image's information block needs --force; an image without information block needs --processor; "
    "--processor, --fuses and --variant hold for this run only unless --remember makes them the file's "
    "remembered settings; --repeat programs board after board; --record appends one JSON line per board; "
    "--expect-sha256 refuses any other image file; --dry-run checks the programmer and prints the plan, "
    "changing nothing; FILE - reads standard input",
    runProgram, programOptionsHelp()}};

const CommandRegistration verifyRegistration{Command{
    "verify", "FILE --port COM1..COM10|DEVICE [--format FMT] [--processor NAME|CODE [--force]]",
    "compare the AVR with the image FILE; a difference is named by its first address, the expected and the read "
    "byte and the number of differing bytes",
    runVerify,
    "  --port PORT         COM1..COM10 (through ComPortsW.TXT) or a device path\n"
    "  --format FMT        format of FILE (default: the one remembered for it)\n"
    "  --processor NAME|CODE  the chip, over the image's own\n"
    "  --force             compare with a --processor that contradicts the image's information block\n"}};

const CommandRegistration readRegistration{Command{
    "read", "OUTPUT|- --port COM1..COM10|DEVICE --processor NAME|CODE [--format FMT] [--force]",
    "read the whole AVR back and save it as OUTPUT (- : standard output)", runRead,
    "  --port PORT         COM1..COM10 (through ComPortsW.TXT) or a device path\n"
    "  --processor NAME|CODE  the chip\n"
    "  --format FMT        format of OUTPUT (default: the settings' format)\n"
    "  --force             save data whose information block names a chip larger than --processor\n"}};

const CommandRegistration eraseRegistration{Command{
    "erase", "--port COM1..COM10|DEVICE [--processor NAME|CODE] [--dry-run|-n]",
    "erase the AVR (--dry-run: check the programmer and print the plan only)",
    [](const std::vector<std::string>& args) { return runMenuCommand("erase", PROZESSORLSCHEN1CLICK, args); }}};

const CommandRegistration lockRegistration{Command{
    "lock", "--port COM1..COM10|DEVICE [--processor NAME|CODE] [--dry-run|-n]",
    "set the AVR's lock bits (lock byte E0; --dry-run: check the programmer and print the plan only)",
    [](const std::vector<std::string>& args) { return runMenuCommand("lock", LOCKBITSSETZTEN1CLICK, args); }}};

}  // namespace
}  // namespace vardo::cli
