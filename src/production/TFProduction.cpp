// SPDX-License-Identifier: GPL-3.0-or-later
#include "production/TFProduction.h"

#include "common/Sha256.h"
#include "link/PortMap.h"
#include "production/Store.h"
#include "settings/CoVarStd.h"
#include "settings/FileWrite.h"
#include "settings/ProgramFolder.h"
#include "ui/Clock.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>

namespace vardo {
namespace {

namespace fs = std::filesystem;
using production::Bay;
using production::BayActivity;

// Runs several vardo-cli bays from the state of one window. BTNSTARTCLICK checks the choices with
// refusalToStart, saves them and hands the bays and childArgs to a new supervisor. TICK pumps that
// supervisor; Follower counts its reports in generation_ and keeps the serial range and store
// trouble, and TICK has followState rebuild tiles, station line and status when something moved.
// followState also notices the end of the run and calls finishRun once, which opens the choices
// again. The supervisor is kept after the end, so the last results stay readable.
constexpr int kExitCancelled = 130;

// Takes either case of digit; the callers lower the text before they compare it or pass it on.
bool isSha256(const std::string& text) {
  return text.size() == 64 && text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

std::string lower(std::string text) {
  // tolower is undefined for negative values, which a plain char can hold for bytes above 127,
  // hence the cast.
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The device a port leads to now: COMn through the port map, a path as it is; "" for none.
std::string deviceOf(const std::string& port) {
  const std::string path = resolvePortName(port);
  if (path.empty()) return {};
  std::error_code error;
  // Following every symbolic link gives one spelling per device, so a port name and a link that
  // lead to the same adapter compare equal in the duplicate checks. A path that does not exist is
  // an error here and ends as "".
  const fs::path device = fs::canonical(path, error);
  return error ? std::string() : device.string();
}

}  // namespace

// Works from the real path of the running program, not from the working directory or PATH. For a
// program at /b/src/x it tries /b/src/vardo-cli first, then /b/tools/cli/vardo-cli. The result may
// be empty, which refusalToStart turns into a message.
std::string findCliProgram() {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (error) return {};
  // Installed: the same folder. Build tree: the desktop program in src/, vardo-cli in tools/cli/.
  for (const fs::path& candidate : {self.parent_path() / "vardo-cli", self.parent_path().parent_path() / "tools" / "cli" / "vardo-cli"}) {
    // A file without execute permission is passed over, so the next candidate still gets its
    // chance.
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return {};
}

// Told what the supervisor sees; only notes that the window has something new to show.
class TFProduction::Follower : public production::GangSupervisor::Listener {
 public:
  explicit Follower(TFProduction& window) : window_(window) {}
  // Counting up is enough for a redraw: TICK compares generation_ with shownGeneration_ and
  // rebuilds everything from the supervisor's bays, so no details need to be kept here.
  void bayStarted(Bay&) override { ++window_.generation_; }
  void bayEvent(Bay& bay, const production::GangSupervisor::Json& e) override {
    ++window_.generation_;
    const std::string kind = e.value("event", "");
    if (kind == "serial") {
      const std::string serial = e.value("serial", "");
      // These are compared as text, which agrees with the order of the numbers only while all
      // serials have the same length: "07000041" comes before "07000042". An empty bound means
      // that no serial was seen yet in this run.
      if (window_.lowestSerial_.empty() || serial < window_.lowestSerial_) window_.lowestSerial_ = serial;
      if (window_.highestSerial_.empty() || serial > window_.highestSerial_) window_.highestSerial_ = serial;
    } else if (kind == "store_lost") {
      window_.storeTrouble_ = e.value("reason", "");
      if (window_.storeTrouble_.empty()) window_.storeTrouble_ = "-";
    } else if (kind == "store_back") {
      window_.storeTrouble_.clear();
    }
    // Called last, so the hook finds the serial range and the store state already updated for this
    // event.
    if (window_.onBayEvent) window_.onBayEvent(bay, kind);
  }
  void bayMessage(Bay&, const std::string&) override { ++window_.generation_; }
  void bayEnded(Bay&) override { ++window_.generation_; }

 private:
  TFProduction& window_;
};

// The follower keeps a reference to this window and serves every run; each new supervisor is given
// the same one.
TFProduction::TFProduction() : follower_(std::make_unique<Follower>(*this)) {
  SETLANGUAGE(CoVarStd::DEUTSCH);
  cliProgram = findCliProgram();
}

// Defined here because destroying the unique_ptr needs the complete Follower, which the header
// only declares. Members go in reverse order of declaration, so the supervisor is destroyed before
// the follower it may still call.
TFProduction::~TFProduction() = default;

bool TFProduction::english() const { return language_ == CoVarStd::ENGLISH; }

std::string TFProduction::say(const char* en, const char* de) const { return english() ? en : de; }

// Sets the fixed captions and then everything else that holds translated text, so the language can
// also change during a run.
void TFProduction::SETLANGUAGE(int32_t L) {
  if (L != CoVarStd::DEUTSCH && L != CoVarStd::ENGLISH) return;
  language_ = L;
  caption = say("Production", "Produktion");
  LImage = say("Image file", "Programmdatei");
  BtnImage = say("Choose ...", "Waehlen ...");
  LSha = "SHA-256";
  LExpect = say("Released SHA-256 (optional)", "Freigegebene SHA-256 (wahlweise)");
  LPorts = say("Programmers", "Programmer");
  LPortHead = say("Port", "Anschluss");
  LStationHead = say("Station", "Station");
  LAddPort = say("Device path", "Geraetepfad");
  BtnAddPort = say("Add", "Hinzufuegen");
  BtnRescan = say("Look again", "Neu suchen");
  LStore = say("Store (PostgreSQL conninfo)", "Speicher (PostgreSQL conninfo)");
  LStoreHint = say("empty: the program folder", "leer: der Programmordner");
  LRecord = say("Record file", "Protokolldatei");
  LPool = say("Pool", "Pool");
  LOperator = say("Operator", "Bediener");
  LBoards = say("Boards per bay (0: until stopped)", "Platinen je Platz (0: bis zum Anhalten)");
  BtnStart = say("Start", "Starten");
  BtnStop = say("Stop after the boards in hand", "Nach den Platinen in Arbeit anhalten");
  BtnCancel = say("Cancel now", "Sofort abbrechen");
  BtnClose = say("Close", "Schliessen");
  // LShaValue may hold the translated "cannot be read" text, so it is made anew; for a readable
  // file this hashes the file again.
  EIMAGECHANGE();
  if (supervisor_) followState();
}

// Rows are told apart by the port text, not by the device. For a known port a checked call sets
// the tick and the station, while an unchecked one changes nothing; this lets BTNRESCANCLICK offer
// every port it finds without undoing the operator's choice.
void TFProduction::addPort(const std::string& port, const std::string& station, bool checked) {
  for (PortRow& row : ports) {
    if (row.port == port) {
      if (checked) {
        row.checked = true;
        row.station = station;
      }
      return;
    }
  }
  ports.push_back({port, deviceOf(port), checked, station});
}

// Builds the list anew in three passes: ticked rows first with their stations, then mapped COM
// ports, then serial devices no row leads to yet. Rows without a tick are dropped and come back
// only if they are found again, so a port typed by hand survives only while it is ticked.
void TFProduction::BTNRESCANCLICK() {
  std::vector<PortRow> chosen;
  for (const PortRow& row : ports) {
    if (row.checked) chosen.push_back(row);
  }
  ports.clear();
  for (const PortRow& row : chosen) addPort(row.port, row.station, true);
  // The COM ports the port map names, then the USB serial devices present.
  for (int n = 1; n <= 10; ++n) {
    const std::string com = "COM" + std::to_string(n);
    // COMn standing for /dev/ttyS(n-1) is taken as the plain default and not offered: COM3 leading
    // to /dev/ttyS2 is left out, COM3 leading to /dev/ttyUSB0 is listed.
    if (resolvePortName(com) != "/dev/ttyS" + std::to_string(n - 1)) addPort(com, "", false);
  }
  std::vector<std::string> devices;
  std::error_code error;
  // With an error code given, a /dev that cannot be opened yields an empty range instead of an
  // exception, and the list then simply has no devices found there.
  for (const auto& entry : fs::directory_iterator("/dev", error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0) devices.push_back(entry.path().string());
  }
  // A directory is read in no particular order; sorting keeps the rows in the same places from one
  // scan to the next. The order is that of text, so ttyUSB10 comes before ttyUSB2.
  std::sort(devices.begin(), devices.end());
  for (const std::string& device : devices) {
    bool named = false;
    // Compared by device, so an adapter already listed as COM3 or through a link does not appear a
    // second time under its /dev name.
    for (const PortRow& row : ports) named = named || row.device == device;
    if (!named) addPort(device, "", false);
  }
  for (PortRow& row : ports) row.device = deviceOf(row.port);
}

void TFProduction::BTNADDPORTCLICK() {
  const auto bay = production::parseBayChoice(EAddPort);
  // Text that does not parse stays in the field for the operator to correct; it is cleared only
  // after the port was added.
  if (!bay) return;
  // The parser may find a station in the text as well; it goes to the row as text because the
  // table edits it as text.
  addPort(bay->port, bay->station ? std::to_string(*bay->station) : "", true);
  EAddPort.clear();
}

// The counterpart of choices(): each saved bay comes back as a ticked row. Neither of the two
// touches boardsPerBay, and LShaValue is left to the caller, which must run EIMAGECHANGE
// afterwards.
void TFProduction::takeChoices(const production::ProductionChoices& c) {
  EImage = c.image;
  EExpect = c.expectSha256;
  EStore = c.conninfo;
  EPool = c.pool.empty() ? production::kDefaultPool : c.pool;
  ERecord = c.record;
  EOperator = c.operatorName;
  ports.clear();
  for (const production::BayChoice& bay : c.bays) addPort(bay.port, bay.station ? std::to_string(*bay.station) : "", true);
}

production::ProductionChoices TFProduction::choices() const {
  production::ProductionChoices c;
  c.image = EImage;
  c.expectSha256 = EExpect;
  for (const PortRow& row : ports) {
    if (!row.checked) continue;
    production::BayChoice bay{row.port, std::nullopt};
    // atoi checks nothing; BTNSTARTCLICK calls this only after refusalToStart has accepted the
    // station of each ticked row.
    if (!row.station.empty()) bay.station = std::atoi(row.station.c_str());
    c.bays.push_back(bay);
  }
  c.conninfo = EStore;
  c.pool = EPool;
  c.record = ERecord;
  c.operatorName = EOperator;
  return c;
}

void TFProduction::FORMSHOW() {
  // During a run the window keeps the choices the bays were started with; reading the saved ones
  // or scanning the ports would change them under it.
  if (!running()) {
    if (const auto saved = production::readProductionChoices()) {
      takeChoices(*saved);
    } else if (const auto line = production::readLineStore()) {
      // A station set up for the programming dialog's line store starts from its settings.
      EStore = line->conninfo;
      EPool = line->pool;
      ERecord = line->record;
    }
    // Comes after the saved choices are in, because the scan keeps the ticked rows they made and
    // adds the ports present around them.
    BTNRESCANCLICK();
  }
  EIMAGECHANGE();
}

void TFProduction::BTNIMAGECLICK() {
  FileDialogRequest request;
  request.title = LImage;
  request.initialDir = EImage.empty() ? programFolder() : fs::path(EImage).parent_path().string();
  request.filter = say("Image files (*.hex *.HEX *.bin *.BIN *.s19 *.mot *.tek);;All files (*)",
                       "Programmdateien (*.hex *.HEX *.bin *.BIN *.s19 *.mot *.tek);;Alle Dateien (*)");
  if (const auto file = ui().openFileDialog(request)) {
    EImage = *file;
    EIMAGECHANGE();
  }
}

// Must follow each change of EImage, since LShaValue is not derived anywhere else. The file is
// read whole each time, and a failure puts a message in the place of the hash.
void TFProduction::EIMAGECHANGE() {
  if (EImage.empty()) {
    LShaValue.clear();
    return;
  }
  // The readability test comes first, so a name that is no readable file never reaches the
  // hashing; refusalToStart does the same.
  const auto sha = CoTypVar::isReadableFile(EImage) ? sha256OfFile(EImage) : std::nullopt;
  LShaValue = sha ? *sha : say("(the file cannot be read)", "(die Datei ist nicht lesbar)");
}

std::vector<std::string> TFProduction::childArgs() const {
  // As vardo-cli gang passes them on: program FILE, the options every bay shares, the repeat,
  // the language.
  std::vector<std::string> args{"program", EImage};
  if (!ERecord.empty()) {
    const fs::path record(ERecord);
    // A relative record name is fixed to the program folder here, so the bays do not resolve it
    // against a working directory of their own.
    args.insert(args.end(), {"--record", record.is_absolute() ? ERecord : programFile(ERecord)});
  }
  if (!EStore.empty()) args.insert(args.end(), {"--store", EStore});
  // The default pool is left unsaid, as is each empty option, so the child falls back to its own
  // default.
  if (!EPool.empty() && EPool != production::kDefaultPool) args.insert(args.end(), {"--pool", EPool});
  if (!EOperator.empty()) args.insert(args.end(), {"--operator", EOperator});
  if (!EExpect.empty()) args.insert(args.end(), {"--expect-sha256", lower(EExpect)});
  // With 5 boards the argument is "--repeat=5"; with 0 it is a bare "--repeat", which runs until
  // stopped.
  args.push_back(boardsPerBay > 0 ? "--repeat=" + std::to_string(boardsPerBay) : "--repeat");
  args.insert(args.end(), {"--lang", english() ? "en" : "de"});
  return args;
}

// Why the run cannot start, in the window's language; empty when it can. Fills `bays`.
std::string TFProduction::refusalToStart(std::vector<Bay>& bays) const {
  // Checked again at each start, because the file can have gone or lost its execute permission
  // since the constructor looked for it.
  if (cliProgram.empty() || ::access(cliProgram.c_str(), X_OK) != 0) {
    return say("vardo-cli is not installed beside this program: ", "vardo-cli liegt nicht neben diesem Programm: ") +
           cliProgram;
  }
  if (EImage.empty()) return say("Choose the image file.", "Bitte die Programmdatei waehlen.");
  // Hashed afresh instead of taken from LShaValue, as the file may have been rebuilt since it was
  // chosen and LShaValue can hold a message.
  const auto sha = CoTypVar::isReadableFile(EImage) ? sha256OfFile(EImage) : std::nullopt;
  if (!sha) return say("The image file cannot be read: ", "Die Programmdatei ist nicht lesbar: ") + EImage;
  if (!EExpect.empty() && !isSha256(EExpect)) {
    return say("The released SHA-256 takes the 64 hexadecimal digits sha256sum prints.",
               "Die freigegebene SHA-256 hat 64 Hexadezimalziffern, wie sha256sum sie ausgibt.");
  }
  // Only the typed side is lowered, so this relies on sha256OfFile giving lower-case digits.
  if (!EExpect.empty() && lower(EExpect) != *sha) {
    return say("The image file is not the released one:\n", "Die Programmdatei ist nicht die freigegebene:\n") +
           say("file     ", "Datei    ") + *sha + say("\nreleased ", "\nfreigegeben ") + lower(EExpect);
  }
  for (const PortRow& row : ports) {
    if (!row.checked) continue;
    Bay bay;
    // Bays are numbered from 1 in the order of the ticked rows, without gaps: with rows 2 and 5
    // ticked they become bays 1 and 2.
    bay.number = int(bays.size()) + 1;
    bay.port = row.port;
    if (!row.station.empty()) {
      // The port "x" is a placeholder that lets the bay parser judge the station: "7" is tried as
      // "x:7". Both a failed parse and a result without a station are refused.
      const auto choice = production::parseBayChoice("x:" + row.station);
      if (!choice || !choice->station) {
        return say("The station of ", "Die Station von ") + row.port + say(" takes 1..99.", " ist 1..99.");
      }
      bay.station = choice->station;
    }
    // Looked up again, because the device shown in the row dates from the last scan and the
    // adapter may have been pulled or plugged in elsewhere since.
    bay.device = deviceOf(row.port);
    if (bay.device.empty()) return say("No such device: ", "Geraet nicht vorhanden: ") + row.port;
    for (const Bay& other : bays) {
      // Two bays must not drive one programmer. The comparison uses the resolved device, so COM3
      // and /dev/ttyUSB0 are caught when both lead to the same adapter.
      if (other.device == bay.device) {
        return other.port + say(" and ", " und ") + bay.port + say(" name the same device ", " nennen dasselbe Geraet ") +
               bay.device;
      }
    }
    bays.push_back(bay);
  }
  if (bays.empty()) return say("Choose the programmers' ports.", "Bitte die Anschluesse der Programmer waehlen.");
  if (EPool.empty() || EPool.size() > 63 || EPool.find_first_of(" \t\r\n") != std::string::npos) {
    return say("The pool takes a name of 1..63 characters without blanks.",
               "Der Pool braucht einen Namen mit 1..63 Zeichen ohne Leerzeichen.");
  }
  const std::vector<std::string> args = childArgs();
  // The record path is taken from the child arguments, so the store tested here is opened with the
  // same resolved path the bays will get.
  const auto record = std::find(args.begin(), args.end(), "--record");
  const auto store = production::openStore(production::storeFromEnvironment(EStore.empty() ? std::nullopt : std::optional(EStore)),
                                           EPool, record == args.end() ? std::string() : *(record + 1));
  // The store has the last word: its text becomes the refusal, and an empty one lets the run
  // start.
  return store->check();
}

void TFProduction::BTNSTARTCLICK() {
  if (running()) return;
  // Filled by refusalToStart as it goes, so after a refusal it may hold only some of the bays; it
  // is then dropped with the return.
  std::vector<Bay> bays;
  if (const std::string refusal = refusalToStart(bays); !refusal.empty()) {
    ui().messageBox(MsgKind::Error, refusal, Buttons::Ok);
    return;
  }
  // Saved only once the checks have passed, so a refused set of choices does not replace the last
  // one that worked.
  production::writeProductionChoices(choices());
  // Ends the previous supervisor before the next is built; the assignment alone would construct
  // the new one while the old still existed.
  supervisor_.reset();
  supervisor_ = std::make_unique<production::GangSupervisor>(cliProgram, std::move(bays));
  supervisor_->setListener(follower_.get());
  // The bays keep their numbers and journals in this program's folder, whatever folder their
  // own program file would choose.
  std::string folder = programFolder();
  // "/opt/x/" becomes "/opt/x", but a lone "/" is kept, as stripping it would leave an empty
  // folder name.
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  supervisor_->setEnvironment({"VARDO_HOME=" + folder});
  // Resolved in the same way as for the check in refusalToStart. Empty stands for the program
  // folder, which is how stationLine tells the two stores apart.
  conninfoInUse_ = production::storeFromEnvironment(EStore.empty() ? std::nullopt : std::optional(EStore));
  storeTrouble_.clear();
  lowestSerial_.clear();
  highestSerial_.clear();
  finished_ = false;
  startedMs_ = clock().nowMs();
  // A negative end time means the run is still on, and stationLine then measures up to the present
  // moment.
  endedMs_ = -1;
  supervisor_->start(childArgs());
  // The flags are set before followState on purpose: if no bay is running by then, finishRun
  // resets them, and setting them afterwards would lock the window in the running state.
  choicesEnabled = false;
  startEnabled = false;
  stopEnabled = true;
  cancelEnabled = true;
  followState();
}

void TFProduction::BTNSTOPCLICK() {
  // Only the first click counts. followState reads two or more interrupts as cancelling, so a
  // repeated stop must not send another one.
  if (!running() || supervisor_->interrupts() > 0) return;
  supervisor_->interrupt();
  stopEnabled = false;
  followState();
}

void TFProduction::BTNCANCELCLICK() {
  // Tested before the question, so no confirmation is asked for when nothing runs.
  if (!running()) return;
  const Button answer = ui().question(MsgKind::Confirmation,
                                      say("Cancel the boards in hand now? They fail and must be programmed again.",
                                          "Die Platinen in Arbeit jetzt abbrechen? Sie gelten als fehlgeschlagen und "
                                          "muessen noch einmal programmiert werden."),
                                      Buttons::YesNo, Button::No);
  if (answer != Button::Yes) return;
  supervisor_->cancelNow();
  stopEnabled = false;
  // followState reads a cleared cancelEnabled as "cancelling", so this has to come before the call
  // for the status to change at once.
  cancelEnabled = false;
  followState();
}

bool TFProduction::FORMCLOSEQUERY() {
  if (!running()) return true;
  const Button answer = ui().question(MsgKind::Confirmation,
                                      say("Programmers are running. Cancel the boards in hand now and close?",
                                          "Die Programmer laufen. Die Platinen in Arbeit jetzt abbrechen und "
                                          "schliessen?"),
                                      Buttons::YesNo, Button::No);
  if (answer != Button::Yes) return false;
  supervisor_->cancelNow();
  stopEnabled = false;
  cancelEnabled = false;
  // The bays end at their next safe point; the window stays until they have (a bay that does
  // not end within a minute is left to its own end).
  const int64_t until = clock().nowMs() + 60000;
  // Pumping by hand keeps the tiles moving and the window answering while the caller waits. Each
  // round waits in pump for up to 50 ms, so the loop does not spin.
  while (running() && clock().nowMs() < until) {
    supervisor_->pump(50);
    followState();
    ui().refresh(*this);
    ui().processEvents();
  }
  // Takes in what came after the last pump, also when the minute ran out. The answer is true
  // either way, so the window closes even with a bay still running.
  TICK();
  return true;
}

void TFProduction::BTNCLOSECLICK() {
  if (FORMCLOSEQUERY()) ui().hideWindow(*this);
}

bool TFProduction::TICK() {
  if (!supervisor_) return false;
  supervisor_->pump(0);
  const int64_t second = (clock().nowMs() - startedMs_) / 1000;
  // A new second counts as a change during a run because boards per hour falls as time passes
  // without a board. After the end the time is frozen, so only new reports matter.
  if (generation_ == shownGeneration_ && (second == shownSecond_ || finished_)) return false;
  shownGeneration_ = generation_;
  shownSecond_ = second;
  followState();
  return true;
}

std::vector<int> TFProduction::pipes() const { return supervisor_ ? supervisor_->openPipes() : std::vector<int>(); }

// Needs a supervisor; followState, its one caller, has checked for it.
std::string TFProduction::stationLine() const {
  int64_t passed = 0, failed = 0;
  for (const Bay& bay : supervisor_->bays()) {
    passed += bay.passed;
    failed += bay.failed;
  }
  const int64_t boards = passed + failed;
  const int64_t elapsed = (endedMs_ >= 0 ? endedMs_ : clock().nowMs()) - startedMs_;
  char rate[32];
  // Boards per hour from milliseconds: 30 boards in 1200000 ms (20 minutes) give 30 * 3600000 /
  // 1200000 = 90. At the very start no time has passed, and 0 is shown instead of dividing by it.
  std::snprintf(rate, sizeof rate, "%.0f", elapsed > 0 ? double(boards) * 3600000.0 / double(elapsed) : 0.0);
  std::string text = say("boards per hour ", "Platinen pro Stunde ") + rate;
  text += "   " + say("yield ", "Ausbeute ");
  if (boards > 0) {
    char yield[32];
    // Of 30 boards with 27 passed this prints "90 %", and the counts follow in brackets. Without a
    // finished board there is no yield, so "-" stands there.
    std::snprintf(yield, sizeof yield, "%.0f %%", 100.0 * double(passed) / double(boards));
    text += yield + std::string(" (") + std::to_string(passed) + say(" of ", " von ") + std::to_string(boards) + ")";
  } else {
    text += "-";
  }
  text += "   " + say("serial numbers ", "Seriennummern ");
  // A single serial is shown alone; the range form needs two different ends.
  text += lowestSerial_.empty() ? "-" : lowestSerial_ == highestSerial_ ? lowestSerial_ : lowestSerial_ + " .. " + highestSerial_;
  text += "   " + say("store: ", "Speicher: ");
  if (!storeTrouble_.empty()) {
    text += "⚠ " + say("does not answer", "antwortet nicht") + (storeTrouble_ == "-" ? "" : " (" + storeTrouble_ + ")");
  } else {
    text += conninfoInUse_.empty() ? say("program folder", "Programmordner") : say("PostgreSQL, answers", "PostgreSQL, antwortet");
  }
  return text;
}

// Decides in a fixed order: a bay whose process has ended, then one with a board in hand, then the
// activity it waits in. The order matters, as an ended bay can still carry its last activity.
// Needs a supervisor, like stationLine.
TFProduction::Tile TFProduction::tileOf(const Bay& bay) const {
  Tile t;
  t.title = bay.port + (bay.station ? "  #" + std::to_string(*bay.station) : "");
  t.counts = say("passed ", "bestanden ") + std::to_string(bay.passed) + "   " + say("failed ", "fehlgeschlagen ") +
             std::to_string(bay.failed);
  auto set = [&t](Look look, const char* symbol, std::string state, std::string detail = {}) {
    t.look = look;
    t.symbol = symbol;
    t.state = std::move(state);
    t.detail = std::move(detail);
  };
  // Shows the outcome of the last board with `next` as the instruction; the caller must have made
  // sure that bay.last is set. A passed board has only the instruction as its detail, a failed one
  // has cause and instruction joined by a dash when both exist.
  auto result = [&](const std::string& next) {
    const production::BayResult& r = *bay.last;
    if (r.passed) {
      set(Look::Passed, "✔", say("PASSED ", "BESTANDEN ") + r.serial, next);
    } else {
      const std::string cause = r.info.empty() ? std::string() : r.info;
      set(Look::Failed, "✖", say("FAILED", "FEHLER") + (r.serial.empty() ? "" : " " + r.serial),
          cause + (cause.empty() || next.empty() ? "" : "  -  ") + next);
    }
  };
  const std::string takeOff = say("take the board off, put the next one on", "Platine abnehmen, die naechste anschliessen");
  if (!bay.running()) {
    const int interrupts = supervisor_->interrupts();
    // 130 is the usual exit code for a program ended by SIGINT (128 + 2). It counts as an orderly
    // stop only if this window sent an interrupt and no board was in hand; the same code without
    // an interrupt can end up as a red tile.
    const bool stopped = interrupts > 0 && (bay.exitCode == kExitCancelled || bay.signal == SIGINT) && !bay.inHand;
    if ((bay.exitCode == 0 || stopped || bay.summary) && bay.last) {
      result(say("the bay has ended", "der Platz ist beendet"));  // its last board stays in sight
    } else if (bay.exitCode == 0 || stopped || bay.summary) {
      set(Look::Ended, "■", say("ended", "beendet"));
    } else {
      std::string why = bay.messages.empty() ? std::string() : bay.messages.back().substr(std::string("vardo-cli: ").size());
      if (why.empty()) {
        // A negative exit code marks a process that was ended by a signal, so the signal number is
        // shown instead.
        why = bay.exitCode >= 0 ? say("exit code ", "Code ") + std::to_string(bay.exitCode)
                                : say("ended by signal ", "durch Signal beendet: ") + std::to_string(bay.signal);
      }
      set(Look::Failed, "✖", say("ENDED", "BEENDET"), why);
    }
    if (bay.last && t.detail.empty()) {
      t.detail = say("last: ", "zuletzt: ") + (bay.last->passed ? say("passed ", "bestanden ") : say("failed ", "fehlgeschlagen ")) +
                 bay.last->serial;
    }
    return t;
  }
  if (bay.inHand) {
    set(Look::Busy, "▶", say("programming", "programmiere") + (bay.percent >= 0 ? " " + std::to_string(bay.percent) + " %" : ""),
        (bay.serial.empty() ? say("board ", "Platine ") + std::to_string(bay.board) : bay.serial) +
            (bay.step.empty() ? "" : ": " + bay.step));
    // Only a busy tile gets a percentage; the others keep -1, which makes the view hide the bar. A
    // busy tile has -1 too while no percentage is known.
    t.percent = bay.percent;
    return t;
  }
  switch (bay.activity) {
    case BayActivity::Starting:
      // A bay that starts again keeps the result of its last board in sight; "starting" shows only
      // before the first result.
      if (bay.last) {
        result("");
      } else {
        set(Look::Idle, "◷", say("starting", "startet"));
      }
      break;
    case BayActivity::Removal:
      // The outcome stays the large text and the instruction goes below it. Without a result the
      // instruction itself becomes the large text.
      if (bay.last) {
        result(takeOff);
      } else {
        set(Look::Attention, "⚠", takeOff);
      }
      break;
    case BayActivity::FirstBoard:
    case BayActivity::NextBoard:
    case BayActivity::StoreBack:
    case BayActivity::ProgrammerBack:
      set(Look::Idle, "◷", say("waiting for board", "warte auf Platine"), say("put the next board on", "naechste Platine anschliessen"));
      break;
    case BayActivity::AlreadyProgrammed:
      set(Look::Attention, "⚠", say("already programmed: take it off", "schon programmiert: abnehmen"), bay.activitySerial);
      break;
    case BayActivity::StillOn:
      set(Look::Attention, "⚠", say("board still on: take it off", "Platine noch dran: abnehmen"));
      break;
    case BayActivity::StoreLost:
      set(Look::Attention, "⚠", say("waiting for the store", "warte auf den Speicher"), bay.storeReason);
      break;
    case BayActivity::ProgrammerLost:
      set(Look::Attention, "⚠", say("programmer lost", "Programmer antwortet nicht"),
          say("check its cable and power; the bay goes on when it answers",
              "Kabel und Versorgung pruefen; der Platz macht weiter, sobald er antwortet"));
      break;
    case BayActivity::LoopEnded:
      set(Look::Ended, "■", say("ended", "beendet"));
      break;
  }
  return t;
}

// Rebuilds all texts of the run from the supervisor's state, so it can be called at any time and
// as often as needed; before the first start it does nothing.
void TFProduction::followState() {
  if (!supervisor_) return;
  tiles.clear();
  for (const Bay& bay : supervisor_->bays()) tiles.push_back(tileOf(bay));
  // Comes before stationLine, because finishRun fixes endedMs_ and the rate must be worked out
  // with the final time. finished_ keeps it to one call per run.
  if (!running() && !finished_) finishRun();
  LStation = stationLine();
  // After the end LStatus holds the summary from finishRun, which the running texts below must not
  // overwrite.
  if (finished_) return;
  const int interrupts = supervisor_->interrupts();
  LStatus = interrupts >= 2 || !cancelEnabled ? say("cancelling the boards in hand", "breche die Platinen in Arbeit ab")
            : interrupts == 1                 ? say("stopping after the boards in hand", "halte nach den Platinen in Arbeit an")
                                              : say("running", "laeuft");
}

// Closes the books of a run but leaves the supervisor in place, since the tiles and the station
// line are still built from its bays until the next start.
void TFProduction::finishRun() {
  finished_ = true;
  endedMs_ = clock().nowMs();
  int64_t passed = 0, failed = 0;
  for (const Bay& bay : supervisor_->bays()) {
    passed += bay.passed;
    failed += bay.failed;
  }
  LStatus = say("ended: boards ", "beendet: Platinen ") + std::to_string(passed + failed) + say(", passed ", ", bestanden ") +
            std::to_string(passed) + say(", failed ", ", fehlgeschlagen ") + std::to_string(failed);
  choicesEnabled = true;
  startEnabled = true;
  stopEnabled = false;
  cancelEnabled = false;
}

void MI_PRODUCTIONCLICK(TFProduction& window) {
  // The language comes first, so the texts FORMSHOW produces are already in the language of the
  // main program.
  window.SETLANGUAGE(CoVarStd::LANGUAGE);
  window.FORMSHOW();
  ui().showWindow(window, false);
}

}  // namespace vardo
