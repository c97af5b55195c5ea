// SPDX-License-Identifier: GPL-3.0-or-later
// The hex-dump viewer over its four sources, against the simulated programmer.
#include "slots/SlotFixture.h"
#include "viewer/DumpLines.h"
#include "viewer/TShowRom.h"

namespace vardo::test {
namespace {

// Drives the viewer as a user would: pick a source, set the address, read, then compare the text
// lines in RomWin, the messages and the link state. Sources 1 to 3 (target flash, programmer RAM,
// programmer flash) go through the simulated programmer, while source 4 shows the image buffer and
// needs no connection. The failure tests hook the link tap, which watches what is written and can
// replace what comes back. A dump starts with three header lines, so its data begins at RomWin[3].
class ViewerTest : public SlotTest {
 protected:
  // Picks the source, sets the spin edit and reads.
  void read(int source, int32_t adr) {
    // The click reads with whatever source and address are set at that moment, so both must be in
    // place before it.
    viewer.selectSource(source);
    viewer.setAdr(adr);
    viewer.BTN_EINLESENCLICK();
  }
  std::vector<std::string> header(const std::string& title) { return {"  ", title, "  "}; }

  TShowRom viewer;
};

TEST_F(ViewerTest, TargetFlashFromBlockTwo) {
  auto& flash = programmer->target().flash;
  for (size_t a = 0; a < 0x400; ++a) flash[a] = uint8_t(a * 3);
  // These three bytes probe the edges of the character column: 0x41 prints as A, while 0x7F and
  // 0x1F lie just outside the printable range 32..126 and become dots.
  flash[0x200] = 0x41;
  flash[0x201] = 0x7F;
  flash[0x202] = 0x1F;

  // The address counts in blocks of 256 bytes, so 2 starts at 0x200. Sixteen lines of 16 bytes
  // plus the header make 19, the last line starting at 0x2F0.
  read(1, 2);

  ASSERT_EQ(viewer.RomWin.size(), 19u);
  EXPECT_EQ(std::vector<std::string>(viewer.RomWin.begin(), viewer.RomWin.begin() + 3),
            header("  Adresse   AVR-Daten"));
  std::string first = "  000200      41 7F 1F ";
  std::string chars = "A..";
  for (int a = 0x203; a < 0x210; ++a) {
    first += ShRom::hexDigits(uint8_t(a * 3), 2) + " ";
    const uint8_t b = uint8_t(a * 3);
    // The cast to uint8_t wraps: a = 0x203 gives 0x609, stored and shown as 09.
    chars.push_back(b >= 32 && b <= 126 ? char(b) : '.');
  }
  EXPECT_EQ(viewer.RomWin[3], first + "   " + chars);
  EXPECT_EQ(viewer.RomWin.back().substr(0, 14), "  0002F0      ");
  EXPECT_FALSE(tap->open);
  EXPECT_FALSE(ui.busy);
}

TEST_F(ViewerTest, ProgrammerRamFromAnAddressThatCountsOn) {
  auto& ram = programmer->ram();
  for (size_t a = 0; a < ram.size(); ++a) ram[a] = uint8_t(a ^ 0x5A);

  read(2, 1);

  ASSERT_EQ(viewer.RomWin.size(), 19u);
  EXPECT_EQ(viewer.RomWin[1], "  Adresse   VARDO-RAM Daten");
  ShRom::DumpBytes bytes{};
  for (int i = 0; i < 16; ++i) bytes[size_t(i)] = uint8_t((0x100 + i) ^ 0x5A);
  EXPECT_EQ(viewer.RomWin[3], "  0100      " + ShRom::bytesAndChars(bytes));
  EXPECT_EQ(viewer.RomWin[18].substr(0, 12), "  01F0      ");
  // ADR moves on with the bytes read: from 0x100 over 256 bytes to 0x200.
  EXPECT_EQ(viewer.ADR, 0x200);
}

TEST_F(ViewerTest, ProgrammerFlashSectorThree) {
  auto& st = programmer->storage();
  std::vector<uint8_t> sector(size_t(st.sectorBytes()), 0xFF);
  // The i / 16 term shifts the pattern by 16 from one 256-byte block to the next, so a line taken
  // from a neighbouring block would not match.
  for (size_t i = 0; i < 16384; ++i) sector[i] = uint8_t(i / 16 + i);
  st.setSector(3, sector);

  read(3, 3);

  // For this source the address is a sector number, and 16384 bytes at 16 per line give 1024
  // lines, the last at 0x3FF0.
  ASSERT_EQ(viewer.RomWin.size(), 3u + 1024u);
  EXPECT_EQ(viewer.RomWin[1], "  Adresse   VARDO-Flash Daten");
  ShRom::DumpBytes bytes{};
  // The fill formula for i / 16 = 0x3FF; the first byte is 0x3FF0 + 0x3FF = 0x43EF, cut to EF.
  for (int i = 0; i < 16; ++i) bytes[size_t(i)] = uint8_t(16 * 0x3FF + i + 0x3FF);
  EXPECT_EQ(viewer.RomWin[3].substr(0, 11), " S3/0000   ");
  EXPECT_EQ(viewer.RomWin.back(), " S3/3FF0   " + ShRom::bytesAndChars(bytes));
  EXPECT_EQ(viewer.LAdr, "Sector-Nr.");
}

TEST_F(ViewerTest, ImageBufferNeedsNoProgrammerAndShowsWholeLines) {
  MemRout::CLEARMEM();
  // Seventeen bytes, one more than a line holds, so the second line has only 0x51 from the image
  // and is filled up with FF.
  for (int a = 0; a <= 0x10; ++a) MemRout::WRITEBYTE(a, 0x41 + a);
  // Clears the count so that only connections made by the reads below can show up in it.
  tap->connects = 0;

  read(4, 0);

  ASSERT_EQ(viewer.RomWin.size(), 5u);
  EXPECT_EQ(viewer.RomWin[1], "  Adresse   Intel-HEX Daten der Datei");
  EXPECT_EQ(viewer.RomWin[3],
            "  000000      41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50    ABCDEFGHIJKLMNOP");
  EXPECT_EQ(viewer.RomWin[4],
            "  000010      51 FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF    Q...............");
  EXPECT_EQ(tap->connects, 0);

  // A start beyond the image still gives one line.
  read(4, 5);
  ASSERT_EQ(viewer.RomWin.size(), 4u);
  EXPECT_EQ(viewer.RomWin[3].substr(0, 14), "  000500      ");
}

TEST_F(ViewerTest, NoProgrammerIsReportedAndNothingRead) {
  sim::Options silent;
  silent.identity = sim::Identity::Silent;
  startProgrammer(silent);
  // A marker that must survive: a failed read may not clear or replace the dump already shown.
  viewer.RomWin = {"old"};
  for (int source : {1, 2, 3}) {
    // The whole message list is compared, so each round has to start with an empty one.
    ui.messages.clear();
    read(source, 0);
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Programmer nicht erkannt"}) << source;
    EXPECT_EQ(ui.messages[0].kind, MsgKind::Error);
    EXPECT_EQ(viewer.RomWin, std::vector<std::string>{"old"});
    EXPECT_FALSE(tap->open);
  }
}

// Opened in English, the viewer speaks English: captions, the address label, dump titles and
// messages; German again when opened in German.
TEST_F(ViewerTest, OpenedInEnglishTheViewerSpeaksEnglish) {
  CoVarStd::LANGUAGE = CoVarStd::ENGLISH;
  // Closes the window as soon as it is shown; the handler stays set and serves the German opening
  // below as well.
  ui.onShow["TShowRom"] = [this](Window&) { viewer.BTNOKCLICK(); };
  MEMORYDUMPANZEIGEN1CLICK(viewer);
  EXPECT_EQ(viewer.BtnOk, "Exit");
  EXPECT_EQ(viewer.Btn_Einlesen, "Read");
  EXPECT_EQ(viewer.RB4Caption, "Loaded file");
  EXPECT_EQ(viewer.LAdr, "High address");
  viewer.selectSource(3);
  EXPECT_EQ(viewer.LAdr, "Sector no.");
  MemRout::WRITEBYTE(0, 0x41);
  read(4, 0);
  EXPECT_EQ(viewer.RomWin[1], "  Address   Intel HEX data of the file");
  sim::Options silent;
  silent.identity = sim::Identity::Silent;
  startProgrammer(silent);
  read(1, 0);
  EXPECT_EQ(ui.texts(), std::vector<std::string>{"Programmer not found"});

  // The same viewer object is opened again, so captions left in English by the first opening would
  // be noticed.
  CoVarStd::LANGUAGE = CoVarStd::DEUTSCH;
  MEMORYDUMPANZEIGEN1CLICK(viewer);
  EXPECT_EQ(viewer.BtnOk, "Beenden");
  EXPECT_EQ(viewer.RB4Caption, "Eingelesene Datei");
  EXPECT_EQ(viewer.LAdr, "High-Adr");
}

TEST_F(ViewerTest, FlashNotReadyIsNoConnectionToTheVardo) {
  // The replies stay genuine until the single byte 0xD9 is written, so the programmer is still
  // recognised and the failure comes later than in the silent case, with a different message.
  tap->onWrite = [this](const std::vector<uint8_t>& w) {
    if (w.size() == 1 && w[0] == 0xD9) tap->filter = [](int) { return 21; };
  };
  viewer.RomWin = {"old"};
  read(3, 0);
  EXPECT_EQ(ui.texts(), std::vector<std::string>{"Keine Verbindung zum VARDO"});
  EXPECT_EQ(viewer.RomWin, std::vector<std::string>{"old"});
  EXPECT_FALSE(tap->open);
}

TEST_F(ViewerTest, MissingFlashDataEndsTheDumpAtThatLine) {
  // The counter is shared with the handler because the tap keeps the handler beyond this scope.
  auto reads = std::make_shared<int>(0);
  tap->onWrite = [this, reads](const std::vector<uint8_t>& w) {
    // Only one-byte 0xD6 writes are counted. Each line takes two, so the 21st is the first read of
    // the eleventh line; from there on -1 stands for a byte that did not arrive.
    if (w.size() == 1 && w[0] == 0xD6 && ++*reads == 21) tap->filter = [](int) { return -1; };
  };
  read(3, 0);
  EXPECT_EQ(ui.texts(), std::vector<std::string>{"Keine Daten erhalten"});
  // Ten whole lines (20 reads) and the header.
  ASSERT_EQ(viewer.RomWin.size(), 13u);
  EXPECT_EQ(viewer.RomWin.back().substr(0, 11), " S0/0090   ");
  EXPECT_FALSE(tap->open);
}

TEST_F(ViewerTest, MissingBytesOfTheTargetDumpDoNotPassForErasedFlash) {
  programmer->target().flash[0] = 0xFF;
  auto reads = std::make_shared<int>(0);
  tap->onWrite = [this, reads](const std::vector<uint8_t>& w) {
    // The first 0xD3 read still delivers the real FF at address 0; from the second on nothing
    // arrives, and the dump must show -- instead of another FF.
    if (w.size() == 1 && w[0] == 0xD3 && ++*reads == 2) tap->filter = [](int) { return -1; };
  };
  read(1, 0);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(viewer.RomWin[3].substr(0, 20), "  000000      FF -- ");
}

TEST_F(ViewerTest, LabelFollowsTheSourceAndActivationResets) {
  EXPECT_EQ(viewer.width, 950);
  EXPECT_EQ(viewer.height, 600);
  // The label has a colon only until a source is first selected.
  EXPECT_EQ(viewer.LAdr, "High-Adr :");
  viewer.selectSource(3);
  EXPECT_EQ(viewer.LAdr, "Sector-Nr.");
  EXPECT_TRUE(viewer.RB3);
  EXPECT_FALSE(viewer.RB1);
  viewer.selectSource(2);
  EXPECT_EQ(viewer.LAdr, "High-Adr");
  // Goes back to the sector label first, so that choosing source 4 has something to change.
  viewer.selectSource(3);
  viewer.selectSource(4);
  EXPECT_EQ(viewer.LAdr, "High-Adr");
  // 600 is above the upper limit of the spin edit and is cut to 511.
  viewer.setAdr(600);
  EXPECT_EQ(viewer.SE_ADR, 511);
  // A leftover value that opening the window must set back to 0.
  viewer.ADR = 77;

  ui.onShow["TShowRom"] = [this](Window&) {
    EXPECT_TRUE(viewer.RB1);
    EXPECT_EQ(viewer.ADR, 0);
    EXPECT_EQ(viewer.SE_ADR, 511);  // the spin edit keeps its value
    viewer.BTNOKCLICK();
  };
  MEMORYDUMPANZEIGEN1CLICK(viewer);
  // Also proves that the checks inside the onShow handler had a window to run for.
  EXPECT_EQ(ui.shownWindows, std::vector<std::string>{"TShowRom"});
  EXPECT_FALSE(viewer.visible);
}

}  // namespace
}  // namespace vardo::test
