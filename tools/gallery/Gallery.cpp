// SPDX-License-Identifier: GPL-3.0-or-later
#include "Gallery.h"

#include "SimSerialPort.h"
#include "Simulator.h"
#include "app/AppWindows.h"
#include "app/QtAppViews.h"
#include "buffer/MemRout.h"
#include "formats/RWFiles.h"
#include "link/ComRt.h"
#include "link/MemoryBridge.h"
#include "link/SerialPort.h"
#include "settings/CoTypVar.h"
#include "settings/CoVarStd.h"
#include "settings/ProgramFolder.h"
#include "ui/Clock.h"
#include "ui/qt/QtUi.h"

#include <QApplication>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace vardo::gallery {

namespace fs = std::filesystem;

namespace {

// Virtual time: the simulated programmer answers at once, and the waits the program prescribes
// pass without waiting.
class GalleryClock : public Clock {
 public:
  // Becomes the clock of the whole program, so it has to outlive whatever asks for the time; Parts
  // therefore declares it ahead of the windows.
  GalleryClock() { setClock(this); }
  ~GalleryClock() override { setClock(nullptr); }
  int64_t nowMs() override { return now_; }
  // A negative wait counts as none, which keeps the time from going back.
  void sleepMs(int64_t ms) override { now_ += ms > 0 ? ms : 0; }

 private:
  int64_t now_ = 0;
};

// A fresh folder for the settings and journals, the working folder while the gallery lives.
class Folder {
 public:
  Folder() : oldCwd_(fs::current_path()) {
    std::string tmpl = (fs::temp_directory_path() / "vardo-gallery-XXXXXX").string();
    // mkdtemp replaces the X's in the string itself, so path_ may be taken from it only
    // afterwards.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary folder");
    path_ = tmpl;
    setProgramFolder(path_);
    fs::current_path(path_);
    // The unnamed stream creates an empty file and closes it at once; only the file's presence is
    // wanted.
    std::ofstream(path_ + "/" + TFMain::kExtendedMenuMarker);  // the extended menu
  }
  ~Folder() {
    // The error_code overloads keep a failed clean-up from throwing out of the destructor. The old
    // working folder comes back before the temporary one is deleted.
    std::error_code ec;
    fs::current_path(oldCwd_, ec);
    setProgramFolder("");
    fs::remove_all(path_, ec);
  }

 private:
  fs::path oldCwd_;
  std::string path_;
};

// What the pictures show as the image's folder, wherever the source tree lies.
constexpr const char* kShownFolder = "/home/anna/vardo/examples/";

// The real path, for opening the file; kShownFolder only replaces it afterwards in what the
// windows display.
std::string example(const char* name) { return std::string(VARDO_SOURCE_DIR) + "/examples/" + name; }

// A programmer whose first slot holds an image, as after a first store.
sim::Options programmerOptions() {
  sim::Options o;
  o.fixtures.push_back({7, 20, 1});
  return o;
}

}  // namespace

// The order of the members matters: they are built from top to bottom and destroyed in reverse.
// The folder and the clock are there before any window and go last, and the programmer outlives
// the port that leads to it.
struct Gallery::Parts {
  Folder folder;
  GalleryClock clock;
  MemoryBridge bridge;  // no USB devices: the link takes COM1
  sim::Simulator programmer{programmerOptions()};
  QtUi qtUi;
  std::unique_ptr<AppWindows> windows;
  std::unique_ptr<AppViews> views;
  bool activated = false;

  Parts() {
    // An otherwise blank sector, all 0xFF, with the 20 characters of the title, padded with
    // spaces, in bytes 16 to 35.
    std::vector<uint8_t> sector(size_t(programmer.storage().sectorBytes()), 0xFF);
    sector[8] = 7;
    const std::string title = "Dimmer-4 Kanal      ";
    std::copy(title.begin(), title.end(), sector.begin() + 16);
    programmer.storage().setSector(0, sector);
    sim::installSimSerialPort(programmer, "COM1");
    windows = std::make_unique<AppWindows>();
    views = std::make_unique<AppViews>(*windows, qtUi);
  }
  // The views refer to the windows and so go first. The port is closed before its factory is
  // removed, and the programmer behind it still exists then, as members are destroyed only after
  // this body.
  ~Parts() {
    views.reset();
    windows.reset();
    ComRt::CLOSECOM();
    setSerialPortFactory(nullptr);
  }
};

Gallery::Gallery() : parts_(std::make_unique<Parts>()) {}
// Defined here, where Parts is complete, as the unique_ptr needs that to delete it.
Gallery::~Gallery() = default;

AppWindows& Gallery::windows() { return *parts_->windows; }
AppViews& Gallery::views() { return *parts_->views; }

// Any language other than English gets the German suffix.
std::string languageSuffix(int32_t language) { return language == CoVarStd::ENGLISH ? "-en" : "-de"; }

// Brings the windows into fixed states and returns their live widgets, not finished pictures. The
// next call changes the same windows, so the shots have to be drawn before it; drawAll() does so
// for one language after the other.
std::vector<Shot> Gallery::prepare(int32_t language) {
  AppWindows& w = *parts_->windows;
  AppViews& v = *parts_->views;
  TFMain& main = *w.FMain;
  if (!parts_->activated) {
    v.activateMainWindow();
    parts_->activated = true;
  }
  // The click takes no language, so it is sent only when the current one differs from the one
  // wanted.
  if (CoVarStd::LANGUAGE != language) main.DEUTSCHENGLISH1CLICK();

  // The DMX dialog with the fixture firmware, whose information block names its version.
  CoTypVar::FILEFORMAT = RWFiles::INTSTHEX;
  main.openDroppedFile(example("fixture-dimmer-v2.hex"));
  // Replaced after the file was opened from its real path, and before the dialog is shown with it.
  CoTypVar::AKTFILENAME = std::string(kShownFolder) + "fixture-dimmer-v2.hex";
  w.FProgOverDMX->SETLANGUAGE(language);
  w.FProgOverDMX->FORMSHOW();

  // Everything else with the ATmega128 example.
  main.openDroppedFile(example("atmega128-blink.hex"));
  CoTypVar::AKTFILENAME = std::string(kShownFolder) + "atmega128-blink.hex";
  // Refreshed after the name was replaced, so that the main window takes up the shown folder.
  main.REFRESHINFO();
  main.StatusMsg.text = main.LKORR("Bereit");

  AvrDialogs& avr = *w.avr;
  avr.ProgAvr.SETLANGUAGE(language);
  avr.ProgAvr.FORMSHOW();
  avr.ProgAvr.FORMACTIVATE();
  avr.VerifyAvr.FORMSHOW();
  avr.ReadAvr.FORMSHOW();
  avr.SetBlSerNr.SETLANGUAGE(language);
  avr.SetBlSerNr.FORMACTIVATE();
  w.ShowRom->SETLANGUAGE(language);
  w.ShowRom->FORMACTIVATE();
  w.ShowRom->selectSource(4);
  w.ShowRom->SHOWFILEDATA();
  w.HelpProgKabel->SETLANGUAGE(language);
  w.FHlpProgSig->SETLANGUAGE(language);
  w.FFlashSave->SETLANGUAGE(language);
  w.FCopyRight->LCrVers = " 6.21";
  // Step and progress are set by hand, as no update runs here.
  w.FVardo2Update->L_Info.caption = UVardo2Update::stepText(UVardo2Update::Step::Programming);
  w.FVardo2Update->PB_Prog = {0, 100, 40};
  w.FMemMap->SETLANGUAGE(language);
  w.FMemMap->PBMAPMOUSEMOVE(24, 3);  // the pointer on the information block

  // The fader desk as it is open: a few faders up, the channel numbers and values of the bank.
  TF_FaderPult& desk = *w.FaderPult;
  desk.SETLANGUAGE(language);
  CoTypVar::DMXSTART = 0;
  // Cleared first, so that every call starts from the same desk; the values below then fill the
  // first 12 channels.
  desk.DMXARY.fill(0);
  const int32_t values[] = {255, 255, 200, 128, 64, 0, 0, 180, 180, 180, 90, 0};
  for (size_t i = 0; i < std::size(values); ++i) desk.DMXARY[i] = values[i];
  desk.SE_DmxSA.set(1);
  desk.SC_DMXMIRROR(true);
  // The faders are placed only once DMXARY and DMXSTART hold their values.
  desk.SETFADERPOS(CoTypVar::DMXSTART);
  desk.SHOWFADERVAL(CoTypVar::DMXSTART);
  // Must agree with the values above: the third one, index 2, is 200, and the text counts
  // addresses from 1.
  desk.LDA = "Dat : 200   Adr 3";

  // The production window as a station sees it while four bays run: one board passed, one in
  // hand, one failed, one programmer lost.
  TFProduction& line = *w.FProduction;
  // No run is started: buttons, tiles and texts are written straight into the window's state.
  line.SETLANGUAGE(language);
  const bool en = language == CoVarStd::ENGLISH;
  line.choicesEnabled = false;
  line.startEnabled = false;
  line.stopEnabled = line.cancelEnabled = true;
  using Look = TFProduction::Look;
  // counts(41, 1) gives "passed 41   failed 1" in English.
  auto counts = [en](int passed, int failed) {
    return (en ? "passed " : "bestanden ") + std::to_string(passed) + "   " + (en ? "failed " : "fehlgeschlagen ") +
           std::to_string(failed);
  };
  // The counts have to add up to the station line below: 41 + 40 + 38 + 39 = 158 passed and 1 + 0
  // + 3 + 0 = 4 failed make 162 boards, a yield of 97.5 %, shown as 97. The last field is the
  // progress, 64 for the busy bay and -1 for the others.
  line.tiles = {
      {"COM3  #7", "✔", en ? "PASSED 07000412" : "BESTANDEN 07000412",
       en ? "take the board off, put the next one on" : "Platine abnehmen, die naechste anschliessen", counts(41, 1),
       Look::Passed, -1},
      {"COM4  #7", "▶", en ? "programming 64 %" : "programmiere 64 %", "07000413: Flash", counts(40, 0), Look::Busy, 64},
      {"COM5  #8", "✖", en ? "FAILED 08000097" : "FEHLER 08000097",
       en ? "verify: 0x0040 reads 0x12, 0x13 expected" : "Vergleich: 0x0040 liest 0x12, 0x13 erwartet", counts(38, 3),
       Look::Failed, -1},
      {"/dev/ttyUSB0  #8", "⚠", en ? "programmer lost" : "Programmer antwortet nicht",
       en ? "check its cable and power; the bay goes on when it answers"
          : "Kabel und Versorgung pruefen; der Platz macht weiter, sobald er antwortet",
       counts(39, 0), Look::Attention, -1},
  };
  line.LStation = en ? "boards per hour 212   yield 97 % (158 of 162)   serial numbers 07000251 .. 08000097   "
                       "store: program folder"
                     : "Platinen pro Stunde 212   Ausbeute 97 % (158 von 162)   Seriennummern 07000251 .. 08000097   "
                       "Speicher: Programmordner";
  line.LStatus = en ? "running" : "laeuft";

  // The names become file names: "main-window" ends up as main-window-de.png and
  // main-window-en.png.
  const std::pair<Window*, const char*> shots[] = {
      {w.FMain.get(), "main-window"},
      {&avr.ProgAvr, "program"},
      {&avr.VerifyAvr, "compare"},
      {&avr.ReadAvr, "read"},
      {&avr.SetBlSerNr, "serial-number"},
      {w.ShowRom.get(), "memory"},
      {w.HelpProgKabel.get(), "cable"},
      {w.FHlpProgSig.get(), "signature"},
      {w.FFlashSave.get(), "slot-store"},
      {w.FCopyRight.get(), "about"},
      {w.FProgOverDMX.get(), "dmx-program"},
      {w.FaderPult.get(), "fader-desk"},
      {w.FVardo2Update.get(), "firmware-update"},
      {w.FMemMap.get(), "memory-map"},
      {w.FProduction.get(), "production"},
  };
  std::vector<Shot> out;
  for (const auto& [window, name] : shots) {
    WindowView* view = parts_->qtUi.viewOf(*window);
    // A window without a Qt view is left out of the result.
    if (!view) continue;
    // The fields were set directly above, so the widget has to take them over before it is drawn.
    view->syncFromState();
    out.push_back({name, view->widget()});
  }
  return out;
}

QImage draw(QWidget* widget) {
  widget->show();
  // Lets Qt handle the pending show and layout events before the widget is grabbed.
  QApplication::processEvents();
  // Reduces the picture to a palette of at most 256 colours; threshold dithering picks the closest
  // colour instead of scattering a pattern.
  const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
  widget->hide();
  return image;
}

// On a failed save it stops, sets `error` and returns the paths done so far. On success `error` is
// left as it was, so the caller should pass it in empty.
std::vector<std::string> drawAll(const std::string& folder, std::string& error) {
  std::vector<std::string> written;
  Gallery gallery;
  for (const int32_t language : {CoVarStd::DEUTSCH, CoVarStd::ENGLISH}) {
    for (const Shot& shot : gallery.prepare(language)) {
      const QImage image = draw(shot.widget);
      const std::string path = folder + "/" + shot.name + languageSuffix(language) + ".png";
      const QString file = QString::fromStdString(path);
      QImage before;
      // A file that already holds the same picture is not written again, yet its path is still
      // listed. A missing or unreadable one fails to load and is saved. Quality 0 asks Qt for the
      // smallest PNG, without loss.
      if (!(before.load(file) && before == image) && !image.save(file, "PNG", 0)) {
        error = "cannot write " + path;
        return written;
      }
      written.push_back(path);
    }
  }
  return written;
}

}  // namespace vardo::gallery
