// The memory map in the program: its menu entry and key, and the map window and the main window's
// strip following the buffer through a load, a merge, a read-back and a serial-number patch,
// driven through the menu against the in-process simulator.
#include "MainWindowFixture.h"

#include "app/AppWindows.h"
#include "avr/TFReadAvr.h"
#include "avr/TProgAvr.h"
#include "buffer/MemMap.h"
#include "formats/RWFiles.h"
#include "viewer/TFMemMap.h"

#include <algorithm>

namespace vardo::test {
namespace {

using MapLayout::Cell;

class MemMapAppTest : public MainWindowTest {
 protected:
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
  // `bytes` at `at` as an Intel HEX file in the program folder.
  std::string hexFile(const std::string& name, int32_t at, const std::string& bytes) {
    MemRout::CLEARMEM();
    for (size_t i = 0; i < bytes.size(); ++i) {
      MemRout::WRITEBYTE(at + static_cast<int32_t>(i), static_cast<unsigned char>(bytes[i]));
    }
    EXPECT_EQ(RWFiles::SAVEFILE(dir.file(name), RWFiles::INTSTHEX), "");
    MemRout::CLEARMEM();
    return dir.file(name);
  }
  // The kind of the map's cell that holds `adr`.
  Cell kindAt(int64_t adr) const {
    const MapLayout::Grid& g = windows->FMemMap->grid;
    return g.cells[static_cast<size_t>((adr - g.first) / g.bytesPerCell)];
  }

  std::unique_ptr<AppWindows> windows;
};

TEST_F(MemMapAppTest, TheFileMenuOffersTheMapWithItsKeyInBothLanguages) {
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

TEST_F(MemMapAppTest, MapAndStripFollowLoadMergeReadBackAndSerialPatch) {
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
  EXPECT_EQ(kindAt(0x80), Cell::Data);
  EXPECT_EQ(kindAt(0x180), Cell::Free);

  // Merge: a second range, beyond the chip.
  ui.fileAnswers.push_back(more);
  click("MI_DateiHinzuFuegen");
  EXPECT_TRUE(map.FOLLOWBUFFER());
  EXPECT_EQ(map.LSummary, "2 Bereiche, 288 Bytes in 0x000000 - 0x00301F");
  EXPECT_EQ(map.LFit, "Daten ausserhalb des Prozessors: 0x003000 - 0x00301F (32 Bytes)");
  EXPECT_EQ(kindAt(0x3010), Cell::Beyond);
  EXPECT_EQ(kindAt(0x2800), Cell::NoMemory);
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
  EXPECT_EQ(kindAt(0x2FF), Cell::Data);
  EXPECT_EQ(kindAt(0x300), Cell::Erased);
  EXPECT_EQ(kindAt(0x1FFF), Cell::Erased);
  EXPECT_EQ(m.memMapStrip.fits, true);

  // Serial-number patch: the programming run writes into the area while its dialog is open, and
  // the map sees it there.
  ui.fileAnswers.push_back(serial);
  click("MI_Datei_Oeffnen");
  EXPECT_TRUE(map.FOLLOWBUFFER());
  EXPECT_EQ(kindAt(0x120), Cell::SerialArea);
  EXPECT_EQ(map.LAreas, "Informationsblock: keiner   Seriennummer-Bereich: 0x000100 - 0x000139");
  CoTypVar::BLSERNR = 41;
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
