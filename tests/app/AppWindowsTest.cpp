// SPDX-License-Identifier: GPL-3.0-or-later
// The program's windows wired into the main menu: which commands a person is offered under which
// conditions, and a few commands run through the real menu against the in-process simulator.
#include "MainWindowFixture.h"

#include "app/AppWindows.h"
#include "formats/RWFiles.h"
#include "faderdesk/TF_FaderPult.h"
#include "slots/TFFlashSave.h"
#include "update/TFVardo2Update.h"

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
  MenuModel& menu() { return windows->FMain->menu; }
  void click(const std::string& name) {
    ASSERT_TRUE(menu().at(name).handler) << name;
    menu().at(name).handler();
  }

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
  sim::Options o;
  o.processor = 20;  // ATmega 8: 8 KiB
  sim::Simulator& device = startProgrammer(o);
  for (size_t a = 0; a < 0x2000; ++a) device.target().flash[a] = uint8_t(a * 3);
  dir.write("app.bin", countingBytes(100));
  start();
  CoTypVar::AKTFILENAME = dir.file("app.bin");
  CoTypVar::FILEFORMAT = RWFiles::BINFILE;
  CoTypVar::PROZTYP = 20;
  ui.onShow["TFReadAvr"] = [this](Window&) {
    windows->avr->ReadAvr.STARTVERIFYCLICK();
    windows->avr->ReadAvr.BTNOKCLICK();
    windows->FMain->FORMACTIVATE();  // the dialog has closed: the main window is active again
  };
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

// Questions before something is destroyed have the cautious button as default: Return (or a
// Ui that answers with the default) destroys nothing.
TEST_F(AppWindowsTest, DestructiveQuestionsDefaultToNo) {
  createMarkerFile();
  sim::Simulator& device = startProgrammer();
  std::vector<uint8_t> slot(size_t(device.storage().sectorBytes()), 0x11);
  device.storage().setSector(0, slot);
  start();
  CoTypVar::FILENAMEARY[1] = "/some/file.hex";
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
  EXPECT_EQ(CoTypVar::FILENAMEARY[1], "/some/file.hex");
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

}  // namespace
}  // namespace vardo::test
