// SPDX-License-Identifier: GPL-3.0-or-later
// vardo-cli slot-store, slot-list, slot-erase-all, slot-scheme and dump: the main window's slot
// commands and the hex-dump viewer from a shell. They run the very commands of the program (the
// main window's state included), answer its questions from flags, and print its messages on
// stderr. Ctrl-C during a store or an erase presses the dialog's cancel button.
#include "CancelSignal.h"
#include "Command.h"
#include "ConsoleUi.h"
#include "CountingClock.h"
#include "FileArg.h"
#include "FormatArg.h"
#include "Options.h"
#include "Plan.h"
#include "PortArg.h"
#include "Report.h"

#include "app/TFMain.h"
#include "buffer/MemRout.h"
#include "formats/RWFiles.h"
#include "link/ComRt.h"
#include "protocol/progrout.h"
#include "settings/CoTypVar.h"
#include "settings/CoVarStd.h"
#include "settings/TextLimit.h"
#include "slots/SlotCommands.h"
#include "slots/SlotImage.h"
#include "slots/TFFlashSave.h"
#include "ui/Clock.h"
#include "viewer/TShowRom.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vardo::cli {
namespace {

// The console Ui that hands Ctrl-C and SIGTERM to the running slot dialog.
class SlotConsoleUi : public ConsoleUi {
 public:
  // A signal reaches the dialog only when this is called, so a running job has to keep processing
  // events to be cancellable.
  void processEvents() override { pollCancelSignal(); }
};

// Taken from the steady clock, so a change of the system time cannot distort a duration. The value
// itself is no time of day; only the difference of two calls means something.
int64_t wallMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Takes the switch `name` out of `args`; true when it was there.
bool takeSwitch(std::vector<std::string>& args, const std::string& name) {
  const auto it = std::find(args.begin(), args.end(), name);
  if (it == args.end()) return false;
  // Removes one occurrence only; a second one stays in the arguments for the option parser to
  // judge.
  args.erase(it);
  return true;
}

// The process state of one programmer job: the console Ui, the link on the chosen port, the main
// window and the slot dialog with the slot commands bound to it.
class Session {
 public:
  Session() : scope_(ui) {
    ui.answer = Button::Yes;  // the command itself is the confirmation (--no declines)
    loadProgramSettings();
  }
  // Gives the port up on every way out of a command, since each command holds its Session as a
  // local.
  ~Session() { link_.release(); }

  // From now on Ctrl-C or SIGTERM presses the slot dialog's cancel button once the dialog runs
  // (store, erase, scheme switch); the other commands end at once.
  void cancelOnSignal() {
    // The callback uses this Session, so the object must not move while it is set. The dialog's
    // visibility is read again after the click, so the returned value tells whether it is still
    // open.
    cancel_.emplace([this] {
      if (dialog.visible) dialog.BTNABBRECHENCLICK();
      return dialog.visible;
    });
  }

  // False (with `error` set) for a missing port or one that is neither COM1..COM10 nor a path.
  bool usePort(const OptionArgs& a, std::string& error) {
    // A missing flag is passed on as no value, and useRequired turns that into the error text.
    return link_.useRequired(flagValue(a.flags, "port"), error);
  }
  const std::string& portName() const { return link_.name(); }

  // Connects the slot commands to the main window of this session. The functions capture this, so
  // the frame must not outlive the Session. The commands hand back no result; what happened is
  // read afterwards from storeReported, lastStatus and the window's status text.
  SlotMenuFrame frame() {
    SlotMenuFrame f;
    f.setStatus = [this](const std::string& t) {
      main.StatusMsg.text = t;
      lastStatus = t;
      // Success is recognised by the exact text after LKORR. If the slot command's wording changes
      // and this line does not, slot-store reports a failure for an image that was stored.
      if (t == main.LKORR("Daten erfolgreich in Programmer uebertragen")) storeReported = true;
    };
    f.status = [this] { return main.StatusMsg.text; };
    f.refreshInfo = [this] { main.REFRESHINFO(); };
    f.lkorr = [this](const std::string& s) { return main.LKORR(s); };
    f.loadFileList = [this] { return main.LOADFILELIST(); };
    f.fileNameVisible = [this] { main.FILENAMEVISIBLE(); };
    f.connectionCheck = [this] { main.VERBINDUNGPRFEN1CLICK(); };
    return f;
  }

  // Declared ahead of scope_, which is constructed from it: members are built in this order and
  // destroyed in reverse, so the scope begins after the Ui exists and ends before it goes.
  SlotConsoleUi ui;
  TFMain main;
  TFFlashSave dialog;
  // The store reported success (the panel's refresh may put a note on the processor over it).
  bool storeReported = false;
  // The last status text the command set ("???": the programmer did not answer the check after
  // the job).
  std::string lastStatus;

 private:
  ConsoleUiScope scope_;
  PortLink link_;
  // The last member, so it is destroyed first, while the dialog its callback uses still exists.
  std::optional<CancelOnSignal> cancel_;
};

// Takes the console flags and the known options; prints a usage error on failure.
bool prepare(const Command& self, std::vector<std::string> in, const std::vector<std::string>& known, Session& s,
             OptionArgs& a, int& exitCode) {
  std::string error;
  // takeFlags works on the local copy first and takes out the console's own flags, so parseOptions
  // has to know only those of the command.
  if (!s.ui.takeFlags(in, error) || !parseOptions(in, known, a, error)) {
    exitCode = usageError(self, error);
    return false;
  }
  // Applied before the port is opened, so that the later messages come in the language chosen.
  if (!applyLanguage(a)) {
    exitCode = usageError(self, "--lang must be de or en");
    return false;
  }
  return true;
}

// exitCode is written only when the result is false; the caller returns it unchanged.
// needProgrammer and formatOf keep the same rule.
bool needPort(const Command& self, Session& s, OptionArgs& a, int& exitCode) {
  std::string error;
  if (!s.usePort(a, error)) {
    exitCode = usageError(self, error);
    return false;
  }
  return true;
}

// The port, checked for a programmer (with the port's reason when none answered); with `plan`
// set the port and programmer plan lines follow.
bool needProgrammer(const Command& self, Session& s, OptionArgs& a, bool plan, int& exitCode) {
  if (!needPort(self, s, a, exitCode)) return false;
  // The check also leaves the programmer's type, flash code and slot count in progrout, which the
  // commands use afterwards.
  if (!checkProgrammer(s.portName())) {
    exitCode = fail(noProgrammerText(s.portName()));
    return false;
  }
  if (plan) planPortAndProgrammer(s.portName());
  return true;
}

bool formatOf(const Command& self, OptionArgs& a, int32_t& format, int& exitCode) {
  // Set before the flag is looked at, so leaving out --format means Intel HEX.
  format = RWFiles::INTSTHEX;
  if (!a.flags.count("format")) return true;
  const auto code = parseFormatArg(a.flags["format"]);
  if (!code) {
    exitCode = usageError(self, "unknown format '" + a.flags["format"] + "' (" + std::string(kFormatChoices) + ")");
    return false;
  }
  format = *code;
  return true;
}

// Shows the directory as it was last read and asks the programmer for nothing itself, so it has to
// follow a command that loaded the list.
void printDirectory(Session& s) {
  Json slots = Json::array();
  for (int n = 1; n <= progrout::PGFILEANZ; ++n) {
    // The caption is found by the name of the menu entry, for slot 3 "AVRDatenfrTaste3bertragen";
    // the spelling has to match the key in the menu exactly.
    const std::string& caption = s.main.menu.at("AVRDatenfrTaste" + std::to_string(n) + "bertragen").caption;
    // Slots count from 1 and the array from 0, so slot 1 is element 0.
    const auto& entry = progrout::FLNMRECARY[size_t(n - 1)];
    // A version of 255 marks an empty slot.
    slots.push_back(Json{{"slot", n}, {"empty", entry.VNR == 255}, {"version", entry.VNR}, {"caption", caption}});
    if (!jsonOutput()) std::printf("%s\n", caption.c_str());
  }
  report().fields["slots"] = slots;
}

// Reads the programmer's slot directory and names, as plan lines, the stored images that the
// command wipes: every stored slot, or only slot `only`.
void planStoredSlots(Session& s, const std::optional<int32_t>& only = std::nullopt) {
  // An unreadable directory is told in the plan but does not stop the command; "wiped_slots" is
  // then left out of the report, which differs from an empty list.
  if (!s.main.LOADFILELIST()) {
    planLine(say("the slot directory could not be read", "das Verzeichnis der Plaetze war nicht lesbar"));
    return;
  }
  Json wiped = Json::array();
  for (int n = 1; n <= progrout::PGFILEANZ; ++n) {
    const auto& entry = progrout::FLNMRECARY[size_t(n - 1)];
    // Empty slots lose nothing and are passed over; with `only` set to 3, so is every slot but the
    // third.
    if (entry.VNR == 255 || (only && n != *only)) continue;
    const std::string& caption = s.main.menu.at("AVRDatenfrTaste" + std::to_string(n) + "bertragen").caption;
    wiped.push_back(Json{{"slot", n}, {"version", entry.VNR}, {"caption", caption}});
    planLine(say("wipes slot ", "loescht Platz ") + std::to_string(n) + ": " + printableText(caption));
  }
  if (wiped.empty()) planLine(only ? say("the slot is empty", "der Platz ist leer")
                                   : say("no slot holds an image", "kein Platz enthaelt ein Image"));
  report().fields["wiped_slots"] = wiped;
}

// Checks arguments, format and programmer first, then loads the image, and only then starts the
// transfer or ends the dry run. The steps share the global state of CoTypVar, MemRout and
// progrout, so their order matters.
int runSlotStore(std::vector<std::string> in) {
  const Command& self = findCommand("slot-store");
  Session s;
  OptionArgs a;
  int rc = kExitOk;
  // These two switches are taken out before prepare, whose list of known options does not name
  // them.
  const bool timing = takeSwitch(in, "--timing");
  const bool dryRun = takeDryRun(in);
  if (!prepare(self, in, {"port", "format", "lang"}, s, a, rc)) return rc;
  if (a.positional.size() != 2) return usageError(self, "expected a slot number and an image file");
  // 16 is the limit for any programmer; whether this one has the slot is checked further down,
  // once its slot count is known.
  const auto slot = parseNumber(a.positional[0], 10, 1, 16);
  if (!slot) return usageError(self, "slot '" + a.positional[0] + "' is not a number from 1 to 16");
  int32_t format = 0;
  // The format is judged first, so a misspelt one is refused before the port is opened.
  if (!formatOf(self, a, format, rc) || !needProgrammer(self, s, a, true, rc)) return rc;

  // As opening the file and the main window's activation would: the settings remembered for the
  // file, the image in the buffer, the programmer's storage known for the size limits.
  std::error_code ec;
  // The error_code form reports a failure without throwing. The name is cut to 255 before it is
  // stored, and LOADFILE below gets the stored form.
  CoTypVar::AKTFILENAME = CoTypVar::limitText(std::filesystem::absolute(a.positional[1], ec).string(), 255);
  CoTypVar::GETPROZFILEASS();
  // Set after GETPROZFILEASS, so the format of this command holds whatever the remembered settings
  // brought.
  CoTypVar::FILEFORMAT = format;
  if (const auto problem = inputFileProblem(a.positional[1])) return fail(*problem);
  const std::string loaded = fileResultText(RWFiles::LOADFILE(CoTypVar::AKTFILENAME, format));
  if (!loaded.empty()) {
    return fail(loaded);
  }
  // MEMSTOPADR is the last used address, so the size is one more: 1023 means 1024 bytes. It is
  // widened first so that the addition cannot overflow 32 bits.
  report().fields["image"] = Json{{"file", CoTypVar::AKTFILENAME},
                                  {"bytes", int64_t(MemRout::MEMSTOPADR) + 1},
                                  {"info", MemRout::DATAINFO}};
  report().fields["slot"] = *slot;
  planLine(say("store ", "speichern: ") + CoTypVar::AKTFILENAME + " (" +
           std::to_string(int64_t(MemRout::MEMSTOPADR) + 1) + " Bytes) " + say("in slot ", "in Platz ") +
           std::to_string(*slot) + say(", replacing what it holds", ", ersetzt dessen Inhalt"));
  CountingClock counting;
  // The program now waits through a local object, so each way out below has to call
  // setClock(nullptr) before `counting` is destroyed.
  setClock(&counting);
  const int64_t start = wallMs();
  // The identity, flash code and slot count are those needProgrammer's check just read.
  if (progrout::PROGRTYP == progrout::VARDO && *slot > progrout::PGFILEANZ) {
    setClock(nullptr);
    return fail(say("the programmer has " + std::to_string(progrout::PGFILEANZ) + " slots; slot " +
                        std::to_string(*slot) + " does not exist",
                    "der Programmer hat " + std::to_string(progrout::PGFILEANZ) + " Plaetze; Platz " +
                        std::to_string(*slot) + " gibt es nicht"));
  }
  if (dryRun) {
    // The refusals of the store that need no transfer.
    setClock(nullptr);
    // The same limits for flash code, slot count and last address, asked without a transfer; an
    // empty text means the image fits.
    const std::string limit = FlSave::storageLimitText(progrout::FLASHCODE, progrout::PGFILEANZ, MemRout::MEMSTOPADR);
    if (!limit.empty()) return fail(s.main.LKORR(limit));
    if (progrout::PROGRTYP != progrout::VEV8ERORE && progrout::PROGRTYP != progrout::VARDO) {
      return fail(s.main.LKORR("Falscher Programmer !!!"));
    }
    // Only the slot that would be overwritten is listed, since a store leaves the others out of
    // its plan.
    planStoredSlots(s, *slot);
    return dryRunDone();
  }
  const SlotMenuFrame frame = s.frame();
  // Set up just before the transfer: until here a signal ends the command at once, from here on it
  // cancels through the dialog.
  s.cancelOnSignal();
  // Gives no result to test; success and the last status arrive through the frame's setStatus.
  DATENINFLASHSENDEN(s.dialog, frame, *slot);
  setClock(nullptr);
  report().fields["time_ms"] = wallMs() - start;
  if (timing) {
    // Goes to stderr, so that stdout carries only the slot directory or the JSON object.
    std::fprintf(stderr, "timing: run %lld ms, prescribed waits %lld ms\n", (long long)(wallMs() - start),
                 (long long)counting.slept);
  }
  // Split off before the general failure, because an unanswered check leaves the outcome open,
  // while the case after it is a store that did not succeed.
  if (!s.storeReported && s.lastStatus == "???") {
    const std::string n = std::to_string(*slot);
    return fail(say("the image went over to the programmer to its end, but the programmer did not answer the check "
                    "after storing it: whether slot " + n + " holds it is unknown (slot-list shows it)",
                    "das Image ging bis zu seinem Ende zum Programmer, aber der Programmer antwortete nicht auf die "
                    "Pruefung danach: ob Platz " + n + " es enthaelt, ist unbekannt (slot-list zeigt es)"));
  }
  if (!s.storeReported) {
    return fail(s.main.StatusMsg.text.empty() ? say("storing failed", "Speichern fehlgeschlagen")
                                              : s.main.StatusMsg.text);
  }
  std::fprintf(stderr, "vardo-cli: %s\n", s.main.StatusMsg.text.c_str());
  addMessage("info", s.main.StatusMsg.text);
  printDirectory(s);
  return kExitOk;
}

int runSlotList(const std::vector<std::string>& in) {
  const Command& self = findCommand("slot-list");
  Session s;
  OptionArgs a;
  int rc = kExitOk;
  if (!prepare(self, in, {"port", "lang"}, s, a, rc)) return rc;
  if (!a.positional.empty()) return usageError(self, "unexpected argument '" + a.positional[0] + "'");
  if (!needProgrammer(self, s, a, false, rc)) return rc;
  report().fields["programmer"] = programmerJson();
  // The menu handler returns nothing that is used here; a failure shows only in the count of
  // errors the Ui displayed.
  s.main.MI_LOADFILELISTCLICK();
  if (s.ui.errorsShown > 0) return kExitFailed;
  printDirectory(s);
  return kExitOk;
}

int runSlotEraseAll(std::vector<std::string> in) {
  const Command& self = findCommand("slot-erase-all");
  Session s;
  OptionArgs a;
  int rc = kExitOk;
  const bool dryRun = takeDryRun(in);
  if (!prepare(self, in, {"port", "lang"}, s, a, rc)) return rc;
  if (!a.positional.empty()) return usageError(self, "unexpected argument '" + a.positional[0] + "'");
  if (!needProgrammer(self, s, a, true, rc)) return rc;
  planLine(say("erase every slot of the programmer", "alle Plaetze des Programmers loeschen"));
  planStoredSlots(s);
  if (dryRun) return dryRunDone();
  const SlotMenuFrame frame = s.frame();
  s.cancelOnSignal();
  // Asks its question through the Ui, which answers with ui.answer: Yes by default, No with --no.
  MI_DELPROGFLASHCLICK(s.dialog, frame);
  // The reasons are tested from the most specific on: declined, cancelled, unanswered check. What
  // remains is judged by the status text.
  if (s.ui.answer == Button::No) return fail(say("declined (--no); nothing erased", "abgelehnt (--no); nichts geloescht"));
  if (cancelledBySignal()) {
    return fail(say("cancelled; the remaining sectors were not erased",
                    "abgebrochen; die uebrigen Sektoren wurden nicht geloescht"));
  }
  if (s.lastStatus == "???") {
    return fail(say("every sector was erased, but the programmer did not answer the check afterwards",
                    "alle Sektoren wurden geloescht, aber der Programmer antwortete nicht auf die Pruefung danach"));
  }
  // "Bereit" in its LKORR form is the one status that counts as success; any other text fails.
  return s.main.StatusMsg.text == s.main.LKORR("Bereit") ? kExitOk : kExitFailed;
}

int runSlotScheme(std::vector<std::string> in) {
  const Command& self = findCommand("slot-scheme");
  Session s;
  OptionArgs a;
  int rc = kExitOk;
  const bool dryRun = takeDryRun(in);
  if (!prepare(self, in, {"port", "lang"}, s, a, rc)) return rc;
  // Compared as text, so only the exact spellings pass and "04" is refused.
  if (a.positional.size() != 1 || (a.positional[0] != "4" && a.positional[0] != "16")) {
    return usageError(self, "expected the slot count 4 or 16");
  }
  if (!needProgrammer(self, s, a, true, rc)) return rc;
  const int32_t count = a.positional[0] == "4" ? 4 : 16;
  planLine(say("erase the storage and switch it to ", "Speicher loeschen und umschalten auf ") + std::to_string(count) +
           say(" slots", " Plaetze"));
  planStoredSlots(s);
  if (dryRun) return dryRunDone();
  const SlotMenuFrame frame = s.frame();
  // Unlike slot-erase-all, --no is settled before the menu command is called, so nothing is sent
  // for the switch.
  if (s.ui.answer == Button::No) return fail(say("declined (--no); nothing changed", "abgelehnt (--no); nichts geaendert"));
  s.cancelOnSignal();
  if (count == 4) {
    MI_PGFILEANZ4CLICK(s.dialog, frame);
  } else {
    MI_PGFILEANZ16CLICK(s.dialog, frame);
  }
  // Judged by the type and slot count held after the switch, not by a status text, so a programmer
  // that kept its old count is reported as a failure.
  if (progrout::PROGRTYP != progrout::VARDO || progrout::PGFILEANZ != count) {
    return fail(say("the programmer did not report " + std::to_string(count) + " slots",
                    "der Programmer meldet nicht " + std::to_string(count) + " Plaetze"));
  }
  printDirectory(s);
  return kExitOk;
}

int runDump(const std::vector<std::string>& in) {
  const Command& self = findCommand("dump");
  Session s;
  OptionArgs a;
  int rc = kExitOk;
  if (!prepare(self, in, {"source", "block", "port", "format", "lang"}, s, a, rc)) return rc;
  // The numbers are the ones selectSource takes below; 4, the buffer, is also tested here to
  // decide between a file and a port.
  static const std::map<std::string, int> kSources = {{"flash", 1}, {"ram", 2}, {"storage", 3}, {"buffer", 4}};
  // A missing --source and an unknown word both end at end(), so one message covers them.
  const auto src = a.flags.count("source") ? kSources.find(a.flags["source"]) : kSources.end();
  if (src == kSources.end()) return usageError(self, "--source takes flash, ram, storage or buffer");
  // Without --block the first block is shown. A number outside the viewer's bounds gives no value,
  // which is told apart from block 0.
  const auto block = a.flags.count("block") ? parseNumber(a.flags["block"], 10, TShowRom::kAdrMin, TShowRom::kAdrMax)
                                            : std::optional<int32_t>(0);
  if (!block) return usageError(self, "--block takes a number from 0 to 511");
  // The buffer is filled from a file and needs no port; the other sources need a programmer that
  // answers and accept no file.
  if (src->second == 4) {
    if (a.positional.size() != 1) return usageError(self, "--source buffer needs an image file");
    int32_t format = 0;
    if (!formatOf(self, a, format, rc)) return rc;
    if (const auto problem = inputFileProblem(a.positional[0])) return fail(*problem);
    const std::string loaded = fileResultText(RWFiles::LOADFILE(a.positional[0], format));
    if (!loaded.empty()) {
      return fail(loaded);
    }
  } else {
    if (!a.positional.empty()) return usageError(self, "unexpected argument '" + a.positional[0] + "'");
    if (!needProgrammer(self, s, a, false, rc)) return rc;
  }
  TShowRom viewer;
  viewer.SETLANGUAGE(CoVarStd::LANGUAGE);
  viewer.FORMACTIVATE();
  viewer.selectSource(src->second);
  viewer.setAdr(*block);
  // Reads the block, so the source and address have to be set before it; the lines and the count
  // of missing bytes are valid only afterwards.
  viewer.BTN_EINLESENCLICK();
  report().fields["lines"] = viewer.RomWin;
  if (!jsonOutput()) {
    for (const auto& line : viewer.RomWin) std::printf("%s\n", line.c_str());
  }
  report().fields["missing_bytes"] = viewer.missingBytes;
  // Tested after the lines are out, so a partly answered block is still shown although the command
  // fails.
  if (viewer.missingBytes > 0) {
    const std::string n = std::to_string(viewer.missingBytes);
    return fail(say("no answer from the programmer for " + n + " bytes of the block (shown as --)",
                    "keine Antwort vom Programmer fuer " + n + " Bytes des Blocks (als -- gezeigt)"));
  }
  return s.ui.errorsShown > 0 ? kExitFailed : kExitOk;
}

// Has to stay above the registrations: objects of one file are initialised in the order of their
// definition, and those below build their usage text from it.
const std::string kPortUsage = "--port COM1..COM10|DEVICE";

const CommandRegistration r1{Command{"slot-store",
                                     "N FILE " + kPortUsage + " [--format FMT] [--timing] [--dry-run|-n]",
                                     "store an image file in programmer slot N (1..16); prints the slot directory "
                                     "(FMT default intel); --dry-run checks the programmer and prints the plan only",
                                     runSlotStore}};
const CommandRegistration r2{Command{"slot-list", kPortUsage + "",
                                     "read the programmer's slot directory and print one caption per slot",
                                     runSlotList}};
const CommandRegistration r3{Command{"slot-erase-all", kPortUsage + " [--no] [--dry-run|-n]",
                                     "erase all slots of the programmer (Ctrl-C stops after the current sector); "
                                     "the plan names the stored images; --dry-run prints the plan only",
                                     runSlotEraseAll}};
const CommandRegistration r4{Command{"slot-scheme", "4|16 " + kPortUsage + " [--no] [--dry-run|-n]",
                                     "erase the programmer's storage and switch it to 4 or 16 slots; the plan names "
                                     "the stored images it wipes; --dry-run prints the plan only",
                                     runSlotScheme}};
const CommandRegistration r5{Command{"dump",
                                     "--source flash|ram|storage|buffer --block N [" + kPortUsage +
                                         "] [FILE --format FMT]",
                                     "print the hex dump of 256 target bytes, 256 programmer RAM bytes, one storage "
                                     "sector or the image file from block N (0..511)",
                                     runDump}};

}  // namespace
}  // namespace vardo::cli
