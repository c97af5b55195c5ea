// SPDX-License-Identifier: GPL-3.0-or-later
// The memory-map window: its captions in both languages, following the buffer and the processor,
// what pointing at a cell says, and the hex dump a click opens.
#include "MemMapFixture.h"

#include "support/ScriptedUi.h"
#include "viewer/TFMemMap.h"
#include "viewer/TShowRom.h"

#include <string>
#include <vector>

namespace vardo::test {
namespace {

using MapLayout::Cell;

class TFMemMapTest : public MemMapFixture {
 protected:
  TFMemMapTest() {
    CoTypVar::PROZTYP = kAT90S1200;
    map.showRom = &viewer;
  }
  std::pair<int, int> pixelOf(int64_t adr) const { return cellMiddle(map.grid, adr); }

  ScriptedUi ui;
  TShowRom viewer;
  TFMemMap map;
};

TEST_F(TFMemMapTest, CaptionsInBothLanguages) {
  EXPECT_EQ(map.caption, "Speicherbelegung");
  map.SETLANGUAGE(2);
  EXPECT_EQ(map.caption, "Memory map");
  EXPECT_EQ(map.BtnClose, "Close");
  std::vector<std::string> legend;
  for (const auto& e : map.legend) legend.push_back(e.text);
  EXPECT_EQ(legend, (std::vector<std::string>{"Data", "Erased (FF)", "Information block", "Serial-number area",
                                               "Beyond the chip", "Free", "Not chip memory"}));
  map.SETLANGUAGE(3);  // changes nothing
  EXPECT_EQ(map.caption, "Memory map");
  map.SETLANGUAGE(1);
  EXPECT_EQ(map.caption, "Speicherbelegung");
  EXPECT_EQ(map.BtnClose, "Schliessen");
  EXPECT_EQ(map.legend[0].text, "Daten");
}

TEST_F(TFMemMapTest, ALanguageSwitchAlsoChangesTheComposedTexts) {
  run(0, 0x100, 0x11);
  MI_MEMMAPCLICK(map);
  EXPECT_EQ(map.LFit, "Passt in den Prozessor");
  map.SETLANGUAGE(2);
  EXPECT_EQ(map.LFit, "Fits the processor");
  EXPECT_EQ(map.LAreas, "Information block: none   Serial-number area: none");
}

TEST_F(TFMemMapTest, TheMenuCommandShowsTheMapBesideTheMainWindow) {
  run(0, 0x100, 0x11);
  CoVarStd::LANGUAGE = CoVarStd::ENGLISH;
  MI_MEMMAPCLICK(map);
  EXPECT_EQ(ui.shownWindows, std::vector<std::string>{"TFMemMap"});
  EXPECT_TRUE(map.visible);
  EXPECT_EQ(map.caption, "Memory map");
  EXPECT_EQ(map.LTitle, "AT 90S 1200: 1024 bytes of flash");
  EXPECT_EQ(map.LSummary, "1 range, 256 bytes in 0x000000 - 0x0000FF");
  EXPECT_EQ(map.LFit, "Fits the processor");
  EXPECT_EQ(map.LFitColour, Colour::rgb(0, 128, 0));
  EXPECT_EQ(map.LAreas, "Information block: none   Serial-number area: none");
  map.BTNCLOSECLICK();
  EXPECT_FALSE(map.visible);
}

TEST_F(TFMemMapTest, ItFollowsTheBufferAndTheProcessor) {
  map.PBMAPRESIZE(64, 64);
  EXPECT_FALSE(map.FOLLOWBUFFER());  // laid out by the resize already
  EXPECT_EQ(map.LSummary, "Keine Daten im Puffer");
  run(0x400, 0x10, 0x33);
  EXPECT_TRUE(map.FOLLOWBUFFER());
  EXPECT_FALSE(map.FOLLOWBUFFER());
  EXPECT_EQ(map.LFit, "Daten ausserhalb des Prozessors: 0x000400 - 0x00040F (16 Bytes)");
  EXPECT_EQ(map.LFitColour, colours::Red);
  EXPECT_EQ(map.grid.cells.back(), Cell::NoMemory);
  CoTypVar::PROZTYP = 25;  // ATmega 128: it fits
  EXPECT_TRUE(map.FOLLOWBUFFER());
  EXPECT_EQ(map.LFit, "Passt in den Prozessor");
  EXPECT_EQ(map.span.end, 131072);
  MemRout::WRITEBYTE(0x400, 0x33);  // the same value again still counts as a change
  EXPECT_TRUE(map.FOLLOWBUFFER());
  map.PBMAPRESIZE(200, 100);
  EXPECT_EQ(map.grid.width, 200);
}

TEST_F(TFMemMapTest, PointingNamesTheCellAndItsRange) {
  run(0, 0x100, 0x11);
  run(0x200, 0x40, 0x22);
  map.PBMAPRESIZE(64, 64);  // one byte a cell
  ASSERT_EQ(map.grid.bytesPerCell, 1);
  const auto [x, y] = pixelOf(0x210);
  map.PBMAPMOUSEMOVE(x, y);
  EXPECT_EQ(map.LPoint, "0x000210: Bereich 0x000200 - 0x00023F (64 Bytes)");
  // The text follows a change of the buffer under the resting pointer.
  MemRout::CLEARMEM();
  map.FOLLOWBUFFER();
  EXPECT_EQ(map.LPoint, "0x000210: frei");
  map.PBMAPMOUSELEAVE();
  EXPECT_EQ(map.LPoint, "");
  map.PBMAPMOUSEMOVE(-5, 3);
  EXPECT_EQ(map.LPoint, "");
}

TEST_F(TFMemMapTest, AClickOpensTheHexDumpOfTheBufferThere) {
  run(0, 0x100, 0x11);
  run(0x200, 0x40, 0x41);
  map.PBMAPRESIZE(64, 64);
  std::vector<std::string> dump;
  ui.onShow["TShowRom"] = [&](Window& w) {
    auto& v = static_cast<TShowRom&>(w);
    EXPECT_TRUE(v.RB4);
    EXPECT_EQ(v.LAdr, "High-Adr");
    dump = v.RomWin;
    v.BTNOKCLICK();
  };
  const auto [x, y] = pixelOf(0x230);
  map.PBMAPCLICK(x, y);
  EXPECT_EQ(ui.shownWindows, std::vector<std::string>{"TShowRom"});
  ASSERT_EQ(dump.size(), 3u + 4u);  // 0x200 .. the image's end 0x23F
  EXPECT_EQ(dump[1], "  Adresse   Intel-HEX Daten der Datei");
  EXPECT_EQ(dump[3].substr(0, 14), "  000200      ");
  EXPECT_EQ(viewer.SE_ADR, 2);
  EXPECT_FALSE(viewer.visible);

  // A click outside the rows opens nothing.
  map.PBMAPCLICK(10, map.grid.gridHeight + 3);
  EXPECT_EQ(ui.shownWindows.size(), 1u);
}

TEST_F(TFMemMapTest, AClickIntoABigImageDumps64KiBFromThere) {
  run(0, 4, 0x11);
  run(MemRout::MAXRAMMEM - 0x1FFFF, 0x20000, 0x22);
  CoTypVar::PROZTYP = 240;  // Generic CPU 16MB
  map.PBMAPRESIZE(256, 128);
  size_t lines = 0;
  std::string first;
  ui.onShow["TShowRom"] = [&](Window& w) {
    auto& v = static_cast<TShowRom&>(w);
    lines = v.RomWin.size();
    first = v.RomWin[3];
    v.BTNOKCLICK();
  };
  // The dump starts at the cell's block and stops after 4096 lines, long before the image's end.
  ASSERT_EQ(map.grid.bytesPerCell, 2048);
  const auto [x, y] = pixelOf(0xF00000);
  map.PBMAPCLICK(x, y);
  EXPECT_EQ(lines, 3u + 4096u);
  EXPECT_EQ(first.substr(0, 14), "  F00000      ");
  EXPECT_EQ(viewer.SE_ADR, 511);  // the spin edit's highest block
}

}  // namespace
}  // namespace vardo::test
