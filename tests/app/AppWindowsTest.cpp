// SPDX-License-Identifier: GPL-3.0-or-later
// The program's windows wired into the main menu: which commands a person is offered under which
// conditions, and a few commands run through the real menu against the in-process simulator.
#include "MainWindowFixture.h"

#include "app/AppWindows.h"
#include "avr/ProgTexts.h"
#include "avr/TFReadAvr.h"
#include "avr/TProgAvr.h"
#include "formats/RWFiles.h"
#include "faderdesk/TF_FaderPult.h"
#include "settings/SerialNumbers.h"
#include "slots/TFFlashSave.h"
#include "update/TFVardo2Update.h"
#include "viewer/MemMapFixture.h"
#include "viewer/TFMemMap.h"

#include <algorithm>
#include <filesystem>

namespace vardo::test {
namespace {

// What a person can choose: the entry is offered and every menu above it is offered and enabled.
bool reachable(const MenuModel& menu, const std::string& name) {
  const MenuEntry* e = &menu.at(name);
  if (!menu.offered(*e) || !e->enabled) return false;
  while (!e->parent.empty()) {
    e = &menu.at(e->parent);
    if (!menu.offered(*e) || !e->enabled) return false;
  }
  return true;
}

std::string slotEntry(int n) { return "AVRDatenfrTaste" + std::to_string(n) + "bertragen"; }

class AppWindowsTest : public MainWindowTest {
 protected:
  AppWindowsTest() { resetWindowState(); }
  ~AppWindowsTest() override { resetWindowState(); }

  static void resetWindowState() {
    FlSave::resetState();
    UFaderPult::resetState();
    UVardo2Update::resetState();
  }

  // The program as it stands after its first activation.
  AppWindows& start() {
    windows = std::make_unique<AppWindows>();
    windows->FMain->FORMACTIVATE();
    return *windows;
  }
  // An ATmega 8 (8 KiB) on the cable, the program started with `image` as its current binary file,
  // and a read-back dialog that reads the chip when shown and closes again (the main window is
  // then active again).
  sim::Simulator& startWithAnAtmega8(const std::string& image) {
    sim::Options o;
    o.processor = 20;
    sim::Simulator& device = startProgrammer(o);
    dir.write("app.bin", image);
    start();
    CoTypVar::AKTFILENAME = dir.file("app.bin");
    CoTypVar::FILEFORMAT = RWFiles::BINFILE;
    CoTypVar::PROZTYP = 20;
    ui.onShow["TFReadAvr"] = [this](Window&) {
      windows->avr->ReadAvr.STARTVERIFYCLICK();
      windows->avr->ReadAvr.BTNOKCLICK();
      windows->FMain->FORMACTIVATE();
    };
    return device;
  }
  MenuModel& menu() { return windows->FMain->menu; }
  void click(const std::string& name) {
    ASSERT_TRUE(menu().at(name).handler) << name;
    menu().at(name).handler();
  }
  // `bytes` at `at` as an Intel HEX file in the program folder (the buffer is left empty).
  std::string hexFile(const std::string& name, int32_t at, const std::string& bytes) {
    MemRout::CLEARMEM();
    for (size_t i = 0; i < bytes.size(); ++i) {
      MemRout::WRITEBYTE(at + static_cast<int32_t>(i), static_cast<unsigned char>(bytes[i]));
    }
    EXPECT_EQ(RWFiles::SAVEFILE(dir.file(name), RWFiles::INTSTHEX), "");
    MemRout::CLEARMEM();
    return dir.file(name);
  }
  // The kind of the memory map's cell that holds `adr`.
  MapLayout::Cell mapKindAt(int64_t adr) const { return kindAt(windows->FMemMap->grid, adr); }

  std::unique_ptr<AppWindows> windows;
};

// The commands the other windows bring, by the menu they live in.
const std::vector<std::string> kProgRead = {"Prozessorlschen1", "Programmieren2", "Prfen1",
                                            "LockBitssetzten1", "Einlesen1"};
const std::vector<std::string> kStorage = {"Mi_LoadFileList", "MI_DelProgFlash"};
const std::vector<std::string> kUpdate = {"MI_Vardo2Update", "MI_PgFileAnz4", "MI_PgFileAnz16"};
const std::vector<std::string> kExtendedOnly = {"MI_ProgOverDMX", "MemoryDumpanzeigen1",
                                                "MI_FaderPult"};

TEST_F(AppWindowsTest, EveryMenuItemHasItsCommand) {
  start();
  std::vector<std::string> missing;
  for (const MenuEntry& e : menu().entries()) {
    if (e.kind == MenuKind::Item && !e.handler) missing.push_back(e.name);
  }
  EXPECT_EQ(missing, std::vector<std::string>{});
}

TEST_F(AppWindowsTest, WithoutTheMarkerFileTheExtendedCommandsStayHidden) {
  startProgrammer();
  start();
  for (const auto* group : {&kProgRead, &kStorage, &kUpdate}) {
    for (const std::string& name : *group) EXPECT_TRUE(reachable(menu(), name)) << name;
  }
  for (int n = 1; n <= 16; ++n) EXPECT_TRUE(reachable(menu(), slotEntry(n))) << n;
  for (const std::string& name : kExtendedOnly) EXPECT_FALSE(reachable(menu(), name)) << name;
  EXPECT_FALSE(menu().offered(menu().at("MI_PrgDmxTr")));
}

TEST_F(AppWindowsTest, TheMarkerFileOffersEveryCommand) {
  createMarkerFile();
  startProgrammer();
  start();
  for (const MenuEntry& e : menu().entries()) {
    // The Quick-Prog list is empty, so its twenty entries hide.
    if (e.kind != MenuKind::Item || e.name.rfind("FileName", 0) == 0) continue;
    EXPECT_TRUE(reachable(menu(), e.name)) << e.name;
  }
}

TEST_F(AppWindowsTest, FourSlotsOfferKeysOneToFourOnly) {
  sim::Options options;
  options.slotCount = 4;
  startProgrammer(options);
  start();
  for (int n = 1; n <= 16; ++n) EXPECT_EQ(reachable(menu(), slotEntry(n)), n <= 4) << n;
}

TEST_F(AppWindowsTest, OldProgrammerFirmwareLeavesOnlyTheUpdate) {
  createMarkerFile();
  sim::Options options;
  options.firmwareVersion = 24;
  startProgrammer(options);
  start();
  for (const auto* group : {&kProgRead, &kStorage}) {
    for (const std::string& name : *group) EXPECT_FALSE(reachable(menu(), name)) << name;
  }
  EXPECT_FALSE(reachable(menu(), slotEntry(1)));
  EXPECT_FALSE(reachable(menu(), "MI_ProgOverDMX"));  // it lives in the disabled "Prog./Lesen"
  for (const std::string& name : kUpdate) EXPECT_TRUE(reachable(menu(), name)) << name;
  EXPECT_TRUE(reachable(menu(), "MI_FaderPult"));
  EXPECT_TRUE(reachable(menu(), "MemoryDumpanzeigen1"));
}

TEST_F(AppWindowsTest, EraseFromTheMenuErasesTheTargetChip) {
  sim::Simulator& device = startProgrammer();
  start();
  std::fill(device.target().flash.begin(), device.target().flash.begin() + 64, 0x12);
  ui.answers.push_back(Button::Yes);
  click("Prozessorlschen1");
  EXPECT_TRUE(std::all_of(device.target().flash.begin(), device.target().flash.end(),
                          [](uint8_t b) { return b == 0xFF; }));
  EXPECT_EQ(ui.texts(), (std::vector<std::string>{"Soll der Prozessor wirklich geloescht werden !?!",
                                                  "AVR-Prozessor ist geloescht !!!"}));
}

TEST_F(AppWindowsTest, EraseWithoutProgrammerSaysSoInTheMainWindowsLanguage) {
  start();
  windows->FMain->DEUTSCHENGLISH1CLICK();
  click("Prozessorlschen1");
  EXPECT_EQ(ui.texts(),
            std::vector<std::string>{"No connection to the programmer --> check the COM port"});
  EXPECT_EQ(windows->FMain->LSProgTyp.text, "???");
}

TEST_F(AppWindowsTest, StoringInASlotShowsTheNewDirectoryInTheMenu) {
  sim::Simulator& device = startProgrammer();
  dir.write("app.bin", imageWithInfoBlock(3000, 20, 0xE4, 0xD9, 0xFF, "Dimmer 4"));
  start();
  CoTypVar::AKTFILENAME = dir.file("app.bin");
  CoTypVar::FILEFORMAT = 0;
  windows->FMain->FORMACTIVATE();  // reloads the current file
  ASSERT_EQ(menu().at(slotEntry(2)).caption, "P.: 2 --> Frei");
  click(slotEntry(2));
  EXPECT_EQ(menu().at(slotEntry(2)).caption.rfind("P.: 2 --> Dimmer 4", 0), 0u)
      << menu().at(slotEntry(2)).caption;
  EXPECT_EQ(windows->FMain->StatusMsg.text, "Daten erfolgreich in Programmer uebertragen");
  EXPECT_FALSE(windows->FFlashSave->visible);
  EXPECT_NE(device.storage().at(device.storage().slotBase(1)), 0xFF);
}

// A read-back's copy of the chip is what the user wants to save: the activation after the dialog
// (and every later one) leaves it alone until a file is opened or the buffer is saved.
TEST_F(AppWindowsTest, AReadBackCopyIsKeptUntilAFileIsOpenedOrItIsSaved) {
  sim::Simulator& device = startWithAnAtmega8(countingBytes(100));
  for (size_t a = 0; a < 0x2000; ++a) device.target().flash[a] = uint8_t(a * 3);
  click("Einlesen1");
  windows->FMain->FORMACTIVATE();
  TFMain& m = *windows->FMain;
  EXPECT_EQ(MemRout::MEMSTOPADR, 0x1FFF);
  EXPECT_EQ(MemRout::READBYTE(0x1234), uint8_t(0x1234 * 3));
  EXPECT_EQ(m.FileName.text, "<Daten aus dem Prozessor, nicht gespeichert>");
  EXPECT_EQ(m.MemSize.text, "8192 Bytes");

  // Saved: the file holds the copy now, and the row names it.
  ui.fileAnswers.push_back(dir.file("chip.bin"));
  click("MiDateiSpeichern");
  EXPECT_FALSE(MemRout::bufferHoldsChipData);
  EXPECT_EQ(std::filesystem::file_size(dir.file("chip.bin")), 0x2000u);
  m.FORMACTIVATE();
  EXPECT_EQ(MemRout::READBYTE(0x1234), uint8_t(0x1234 * 3));  // reloaded from chip.bin

  // Read again, then a file opened: the file replaces the copy at once and at every activation.
  click("Einlesen1");
  ui.fileAnswers.push_back(dir.file("app.bin"));
  click("MI_Datei_Oeffnen");
  m.FORMACTIVATE();
  EXPECT_EQ(MemRout::MEMSTOPADR, 99);
  EXPECT_EQ(m.FileName.text, TFMain::shortFileName(dir.file("app.bin")));
}

// Questions before something is destroyed have the cautious button as default: Return (a person
// pressing the default button) destroys nothing.
TEST_F(AppWindowsTest, DestructiveQuestionsDefaultToNo) {
  createMarkerFile();
  sim::Simulator& device = startProgrammer();
  std::vector<uint8_t> slot(size_t(device.storage().sectorBytes()), 0x11);
  device.storage().setSector(0, slot);
  std::fill(device.target().flash.begin(), device.target().flash.begin() + 64, 0x12);
  start();
  CoTypVar::FILENAMEARY[1] = "/some/file.hex";
  ui.pressDefaultButton = true;
  for (const char* command : {"Prozessorlschen1", "MI_DelProgFlash", "MI_PgFileAnz4",
                              "MI_PgFileAnz16", "QPListeLoeschen_"}) {
    SCOPED_TRACE(command);
    ui.messages.clear();
    click(command);
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages[0].buttons, Buttons::YesNo);
    EXPECT_EQ(ui.messages[0].defaultButton, Button::No);
  }
  EXPECT_EQ(device.storage().at(0), 0x11);
  EXPECT_EQ(device.storage().slotCount(), 16);
  EXPECT_EQ(device.target().flash[63], 0x12);
  EXPECT_EQ(CoTypVar::FILENAMEARY[1], "/some/file.hex");
}

// Cloning: a chip read back, a blank board on the cable, Program with "Datei neu laden" ticked as
// the dialog opens. The dialog names the chip data as its source and programs them, unless the
// user says the file shall replace them.
TEST_F(AppWindowsTest, ChipDataAreProgrammedUnlessTheUserReloadsTheFile) {
  sim::Simulator& device = startWithAnAtmega8(countingBytes(100));
  std::vector<uint8_t> original(0x2000);
  for (size_t a = 0; a < original.size(); ++a) original[a] = uint8_t(a * 7 + 3);
  std::copy(original.begin(), original.end(), device.target().flash.begin());
  click("Einlesen1");
  ASSERT_TRUE(MemRout::bufferHoldsChipData);

  TProgAvr& dlg = windows->avr->ProgAvr;
  std::string shownSource;
  ui.onShow["TProgAvr"] = [&](Window&) {
    shownSource = dlg.LSFName.caption;
    EXPECT_TRUE(dlg.CBReloadFile.checked);
    dlg.ChVerify.checked = true;
    dlg.BTNPROGAVRCLICK();
  };
  const std::string question = Prog::reloadOverChipDataQuestion(dir.file("app.bin"));
  for (const bool reload : {false, true}) {
    SCOPED_TRACE(reload ? "the file" : "the chip data");
    std::fill(device.target().flash.begin(), device.target().flash.end(), 0xFF);  // the next board
    device.target().lock = 0xFF;
    ui.messages.clear();
    ui.pressDefaultButton = !reload;
    if (reload) ui.answers = {Button::Yes};
    click("Programmieren2");
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, question);
    EXPECT_EQ(ui.messages[0].kind, MsgKind::Confirmation);
    EXPECT_EQ(ui.messages[0].defaultButton, Button::No);
    EXPECT_EQ(shownSource, "<Daten aus dem Prozessor, nicht gespeichert>");
    EXPECT_TRUE(dlg.LASTRUNOK) << dlg.LInfo.caption;
    const std::vector<uint8_t> chip(device.target().flash.begin(), device.target().flash.begin() + 0x2000);
    if (!reload) {
      EXPECT_EQ(chip, original);  // a clone
      EXPECT_TRUE(MemRout::bufferHoldsChipData);
    } else {
      EXPECT_EQ(std::string(chip.begin(), chip.begin() + 100), countingBytes(100));
      EXPECT_EQ(chip[100], 0xFF);
      EXPECT_FALSE(MemRout::bufferHoldsChipData);
    }
  }
}

// A chip whose lock bits forbid reading answers only 0xFF: the read-back says so, and the panel
// no longer shows the title of the file that was loaded before.
TEST_F(AppWindowsTest, AReadBackOfALockedChipSaysItAndShowsNoOldTitle) {
  sim::Simulator& device = startWithAnAtmega8(imageWithInfoBlock(3000, 20, 0xE4, 0xD9, 0xFF, "Dimmer 4"));
  std::fill(device.target().flash.begin(), device.target().flash.end(), 0x5A);
  device.target().lock = 0xFC;
  TFMain& m = *windows->FMain;
  m.FORMACTIVATE();
  ASSERT_NE(m.LSDataInfo.text.find("Dimmer 4"), std::string::npos);
  TFReadAvr& dlg = windows->avr->ReadAvr;
  click("Einlesen1");
  EXPECT_EQ(dlg.LInfo.caption,
            "Der Prozessor lieferte nur leere Bytes: er ist leer oder gegen Auslesen geschützt (Lock-Bits)");
  EXPECT_EQ(m.LSDataInfo.text, "");
  EXPECT_EQ(m.FileName.text, "<Daten aus dem Prozessor, nicht gespeichert>");
  EXPECT_EQ(MemRout::MEMSTOPADR, 0x1FFF);

  m.DEUTSCHENGLISH1CLICK();
  // Each read over the copy the one before made (not saved) is confirmed first.
  ui.answers = {Button::Yes, Button::Yes};
  click("Einlesen1");
  EXPECT_EQ(dlg.LInfo.caption, "The chip returned only empty bytes: it is blank or read-protected (lock bits)");
  // A chip with data: the usual line.
  device.target().lock = 0xFF;
  click("Einlesen1");
  EXPECT_EQ(dlg.LInfo.caption, "All Data and buffer moved !!!");
}

// The panel's status follows what each programming run finds: a programmer that stopped
// answering makes it "Nicht bereit" at once, one that answers again "Bereit".
TEST_F(AppWindowsTest, TheStatusFollowsWhatAProgrammingRunFindsOfTheProgrammer) {
  startWithAnAtmega8(countingBytes(3000));
  TFMain& m = *windows->FMain;
  m.FORMACTIVATE();  // loads the current file
  ASSERT_EQ(m.StatusMsg.text, "Bereit");
  std::string statusDuringTheRun;
  ui.onShow["TProgAvr"] = [&](Window&) {
    windows->avr->ProgAvr.BTNPROGAVRCLICK();
    statusDuringTheRun = m.StatusMsg.text;
  };
  sim::FaultSpec gone;
  gone.silentAfter = 0;
  programmer->faults() = sim::Faults(gone);
  click("Programmieren2");
  EXPECT_EQ(statusDuringTheRun, "Nicht bereit");
  EXPECT_EQ(windows->avr->ProgAvr.LInfo.caption, "Keine Verbindung zum Programmer");
  EXPECT_EQ(windows->avr->ProgAvr.ProgBar.position, 0);

  programmer->faults() = sim::Faults(sim::FaultSpec{});
  click("Programmieren2");
  EXPECT_EQ(statusDuringTheRun, "Bereit");
}

// Quitting while the buffer holds a copy read from a chip that was not saved asks Save / Discard
// / Cancel; without such a copy nothing is asked.
TEST_F(AppWindowsTest, QuittingWithUnsavedChipDataAsks) {
  sim::Simulator& device = startWithAnAtmega8(countingBytes(100));
  for (size_t a = 0; a < 0x2000; ++a) device.target().flash[a] = uint8_t(a);
  TFMain& m = *windows->FMain;
  bool canClose = false;
  click("Einlesen1");
  ASSERT_TRUE(MemRout::bufferHoldsChipData);
  const std::string settings = dir.file("DefaultW.dat");
  std::filesystem::remove(settings);

  ui.messages.clear();
  ui.pressDefaultButton = true;
  ui.answers = {Button::Cancel};
  m.FORMCLOSEQUERY(canClose);
  EXPECT_FALSE(canClose);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].buttons, Buttons::SaveDiscardCancel);
  EXPECT_EQ(ui.messages[0].defaultButton, Button::Save);
  EXPECT_FALSE(std::filesystem::exists(settings));  // nothing of the exit ran

  // Save, but the file dialog cancelled: still open.
  ui.fileAnswers = {std::nullopt};
  m.FORMCLOSEQUERY(canClose);
  EXPECT_FALSE(canClose);
  EXPECT_TRUE(MemRout::bufferHoldsChipData);

  // Save into a file: the copy is safe, the program ends.
  ui.fileAnswers = {dir.file("chip.bin")};
  m.FORMCLOSEQUERY(canClose);
  EXPECT_TRUE(canClose);
  EXPECT_EQ(dir.read("chip.bin").size(), 0x2000u);
  EXPECT_EQ(uint8_t(dir.read("chip.bin")[0x123]), 0x23);
  EXPECT_TRUE(std::filesystem::exists(settings));
}

TEST_F(AppWindowsTest, DiscardingChipDataEndsTheProgramWithoutAFile) {
  startWithAnAtmega8(countingBytes(100));
  bool canClose = false;
  click("Einlesen1");
  ASSERT_TRUE(MemRout::bufferHoldsChipData);
  ui.answers = {Button::Discard};
  windows->FMain->FORMCLOSEQUERY(canClose);
  EXPECT_TRUE(canClose);
  EXPECT_EQ(ui.messages.size(), 1u);
  EXPECT_TRUE(ui.fileDialogs.empty());

  // Without a copy from a chip nothing is asked.
  MemRout::CLEARMEM();
  ui.messages.clear();
  main.FORMCLOSEQUERY(canClose);
  EXPECT_TRUE(canClose);
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(AppWindowsTest, DisplayOnlyCommandsShowTheirWindows) {
  createMarkerFile();
  startProgrammer();
  start();
  click("MemoryDumpanzeigen1");
  ui.onShow["TF_FaderPult"] = [this](Window&) { windows->FaderPult->BTN_EXITCLICK(); };
  click("MI_FaderPult");
  EXPECT_EQ(ui.shownWindows, (std::vector<std::string>{"TShowRom", "TF_FaderPult"}));
}

TEST_F(AppWindowsTest, DmxProgrammingAndUpdateSpeakTheMainWindowsLanguage) {
  createMarkerFile();
  sim::Simulator& device = startProgrammer();
  start();
  windows->FMain->DEUTSCHENGLISH1CLICK();
  click("MI_ProgOverDMX");
  EXPECT_EQ(ui.texts(), std::vector<std::string>{"No data in buffer --> load file"});

  ui.messages.clear();
  ui.fileAnswers.push_back(std::nullopt);  // no firmware file chosen
  click("MI_Vardo2Update");
  EXPECT_EQ(ui.fileDialogs.size(), 1u);
  EXPECT_EQ(device.mode(), sim::Simulator::Mode::Application);  // restarted after the cancelled choice
  EXPECT_EQ(windows->FMain->StatusMsg.text, "VARDO restarted !!!");
  EXPECT_EQ(ui.texts(), std::vector<std::string>{});
}

// The memory map: its entry in the file menu and its key, in both languages.
TEST_F(AppWindowsTest, TheFileMenuOffersTheMemoryMapWithItsKey) {
  start();
  const auto& entries = menu().entries();
  const auto open = std::find_if(entries.begin(), entries.end(), [](const MenuEntry& e) { return e.name == "MI_Datei_Oeffnen"; });
  ASSERT_NE(open + 1, entries.end());
  const MenuEntry& entry = *(open + 1);
  EXPECT_EQ(entry.name, "MI_MemMap");
  EXPECT_EQ(entry.parent, "Datei1");
  EXPECT_EQ(entry.shortcut, "Ctrl+M");
  EXPECT_TRUE(menu().offered(entry));  // also without the marker file
  EXPECT_EQ(entry.caption, "Speicherbelegung anzeigen");
  windows->FMain->DEUTSCHENGLISH1CLICK();
  EXPECT_EQ(menu().at("MI_MemMap").caption, "Show memory map");
  click("MI_MemMap");
  EXPECT_EQ(windows->FMemMap->caption, "Memory map");
  EXPECT_TRUE(windows->FMemMap->visible);
  windows->FMain->DEUTSCHENGLISH1CLICK();
  EXPECT_EQ(menu().at("MI_MemMap").caption, "Speicherbelegung anzeigen");
}

// The production window: its entry in the programming menu and its key, in both languages.
TEST_F(AppWindowsTest, TheProgrammingMenuOffersTheProductionWindowWithItsKey) {
  start();
  const auto& entries = menu().entries();
  const auto dmx = std::find_if(entries.begin(), entries.end(), [](const MenuEntry& e) { return e.name == "MI_ProgOverDMX"; });
  ASSERT_NE(dmx + 1, entries.end());
  const MenuEntry& entry = *(dmx + 1);
  EXPECT_EQ(entry.name, "MI_Production");
  EXPECT_EQ(entry.parent, "MI_ProgRead");
  EXPECT_EQ(entry.shortcut, "Ctrl+L");
  EXPECT_TRUE(menu().offered(entry));
  EXPECT_EQ(entry.caption, "Produktion mit mehreren Programmern ...");
  windows->FMain->DEUTSCHENGLISH1CLICK();
  EXPECT_EQ(menu().at("MI_Production").caption, "Production with several programmers ...");
  click("MI_Production");
  EXPECT_EQ(windows->FProduction->caption, "Production");
  EXPECT_TRUE(windows->FProduction->visible);
  // Nothing runs: the program ends without a question of the production window.
  const size_t shown = ui.messages.size();
  bool canClose = false;
  windows->FMain->FORMCLOSEQUERY(canClose);
  EXPECT_TRUE(canClose);
  EXPECT_EQ(ui.messages.size(), shown);
}

// The map window and the main window's strip follow the buffer through a load, a merge, a
// read-back and the serial-number patch of a programming run.
TEST_F(AppWindowsTest, MemoryMapAndStripFollowLoadMergeReadBackAndSerialPatch) {
  sim::Options o;
  o.processor = 20;  // ATmega 8: 8 KiB
  sim::Simulator& device = startProgrammer(o);
  start();
  TFMain& m = *windows->FMain;
  TFMemMap& map = *windows->FMemMap;
  CoTypVar::PROZTYP = 20;
  CoTypVar::FILEFORMAT = RWFiles::INTSTHEX;
  click("MI_MemMap");
  map.PBMAPRESIZE(512, 64);  // the chip's 8 KiB in 16 rows of 512 bytes
  const std::string app = hexFile("app.hex", 0, std::string(0x100, '\x11'));
  const std::string more = hexFile("more.hex", 0x3000, std::string(0x20, '\x22'));
  std::string image(0x200, '\x33');
  image.replace(0x100, 4, "\xA5\x55\xAA\x01");
  const std::string serial = hexFile("serial.hex", 0, image);

  // Load: one range.
  ui.fileAnswers.push_back(app);
  click("MI_Datei_Oeffnen");
  EXPECT_TRUE(map.FOLLOWBUFFER());
  EXPECT_EQ(map.LSummary, "1 Bereich, 256 Bytes in 0x000000 - 0x0000FF");
  EXPECT_EQ(map.LFit, "Passt in den Prozessor");
  EXPECT_EQ(m.memMapStrip.fits, true);
  EXPECT_EQ(mapKindAt(0x80), MapLayout::Cell::Data);
  EXPECT_EQ(mapKindAt(0x180), MapLayout::Cell::Free);

  // Merge: a second range, beyond the chip.
  ui.fileAnswers.push_back(more);
  click("MI_DateiHinzuFuegen");
  EXPECT_TRUE(map.FOLLOWBUFFER());
  EXPECT_EQ(map.LSummary, "2 Bereiche, 288 Bytes in 0x000000 - 0x00301F");
  EXPECT_EQ(map.LFit, "Daten ausserhalb des Prozessors: 0x003000 - 0x00301F (32 Bytes)");
  EXPECT_EQ(mapKindAt(0x3010), MapLayout::Cell::Beyond);
  EXPECT_EQ(mapKindAt(0x2800), MapLayout::Cell::NoMemory);
  EXPECT_EQ(m.memMapStrip.fits, false);
  EXPECT_EQ(m.StatusMsg.text, "Prozessor-Speicher zu klein !!!");

  // Read-back: the whole chip, its programmed start as data, the rest erased.
  std::fill(device.target().flash.begin(), device.target().flash.end(), 0xFF);
  std::fill(device.target().flash.begin(), device.target().flash.begin() + 0x300, 0x5A);
  ui.onShow["TFReadAvr"] = [this](Window&) {
    windows->avr->ReadAvr.STARTVERIFYCLICK();
    windows->avr->ReadAvr.BTNOKCLICK();
  };
  click("Einlesen1");
  EXPECT_TRUE(map.FOLLOWBUFFER());
  EXPECT_EQ(map.LSummary, "1 Bereich, 8192 Bytes in 0x000000 - 0x001FFF");
  EXPECT_EQ(mapKindAt(0x2FF), MapLayout::Cell::Data);
  EXPECT_EQ(mapKindAt(0x300), MapLayout::Cell::Erased);
  EXPECT_EQ(mapKindAt(0x1FFF), MapLayout::Cell::Erased);
  EXPECT_EQ(m.memMapStrip.fits, true);

  // Serial-number patch: the programming run writes into the area while its dialog is open, and
  // the map sees it there.
  ui.fileAnswers.push_back(serial);
  click("MI_Datei_Oeffnen");
  EXPECT_TRUE(map.FOLLOWBUFFER());
  EXPECT_EQ(mapKindAt(0x120), MapLayout::Cell::SerialArea);
  EXPECT_EQ(map.LAreas, "Informationsblock: keiner   Seriennummer-Bereich: 0x000100 - 0x000139");
  CoTypVar::setSerialNumberByHand(41);
  CoTypVar::BLPGNR = 7;
  bool followedThePatch = false;
  ui.onShow["TProgAvr"] = [&](Window&) {
    TProgAvr& dialog = windows->avr->ProgAvr;
    map.FOLLOWBUFFER();
    dialog.BTNPROGAVRCLICK();
    EXPECT_TRUE(dialog.LASTRUNOK) << dialog.LInfo.caption;
    followedThePatch = map.FOLLOWBUFFER();
    dialog.BTNBEENDENCLICK();
  };
  click("Programmieren2");
  EXPECT_TRUE(followedThePatch);
  EXPECT_EQ(MemRout::READBYTE(0x104), '0');
  EXPECT_EQ(MemRout::READBYTE(0x10B), '1');
  const MapLayout::Grid& g = map.grid;
  const int index = static_cast<int>((0x104 - g.first) / g.bytesPerCell);
  map.PBMAPMOUSEMOVE(g.cellLeft(index % g.columns), g.rowTop(index / g.columns));
  EXPECT_EQ(map.LPoint, "0x000104: Bereich 0x000000 - 0x0001FF (512 Bytes), Seriennummer-Bereich 0x000100 - 0x000139");
}

}  // namespace
}  // namespace vardo::test
