// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/TShowRom.h"

#include "buffer/MemRout.h"
#include "link/ComRt.h"
#include "protocol/progrout.h"
#include "settings/CoTypVar.h"
#include "settings/CoVarStd.h"
#include "viewer/DumpLines.h"

#include <algorithm>

namespace vardo {

namespace {

// Fills the text window RomWin with a hex dump from one of four sources: the AVR's memory, the
// VARDO's RAM, a sector of its flash, or the image buffer. selectSource picks the source,
// BTN_EINLESENCLICK turns the number entered into ADR and opens the serial port where a programmer
// is needed, and SHOWDATA runs the matching dump. Each dump starts with startDump, which clears
// the old lines, and then adds lines of 16 bytes. The memory map enters through showBufferAt,
// which goes straight to the buffer.
constexpr int kWidth = 950;
constexpr int kHeight = 600;
constexpr int kLines = 16;
constexpr int kBytesPerLine = 16;
constexpr int kSectorLines = 1024;  // 16384 bytes
constexpr int kGoneAfterMissing = 2;  // answers missing in a row that mean the programmer is gone
// A dump opened from the memory map stops after 64 KiB: a whole 16 MiB image would be a million
// lines.
constexpr int64_t kMapDumpBytes = 0x10000;

}  // namespace

void TShowRom::FORMCREATE() {
  width = kWidth;
  height = kHeight;
}

void TShowRom::SETLANGUAGE(int32_t L) {
  if (L != 1 && L != 2) return;
  english_ = L == 2;
  BtnOk = english_ ? "Exit" : "Beenden";
  Btn_Einlesen = english_ ? "Read" : "Einlesen";
  RB4Caption = english_ ? "Loaded file" : "Eingelesene Datei";
  showAdrLabel();
}

void TShowRom::errorBox(const char* german, const char* english) {
  ui().messageBox(MsgKind::Error, english_ ? english : german, Buttons::Ok);
}

void TShowRom::FORMACTIVATE() {
  ADR = 0;
  selectSource(1);
}

void TShowRom::RB1CHANGE() { showAdrLabel(); }
void TShowRom::RB2CHANGE() { showAdrLabel(); }
void TShowRom::RB3CHANGE() { showAdrLabel(); }
void TShowRom::RB4CHANGE() { showAdrLabel(); }

void TShowRom::showAdrLabel() {
  if (RB3) {
    LAdr = english_ ? "Sector no." : "Sector-Nr.";
  } else {
    LAdr = english_ ? "High address" : "High-Adr";
  }
}

// Behaves like a group of radio buttons: exactly one flag stays set, and the change handler runs
// only if the source was not selected before. The old flag therefore has to be read before the
// loop overwrites it.
void TShowRom::selectSource(int source) {
  bool* buttons[] = {&RB1, &RB2, &RB3, &RB4};
  if (source < 1 || source > 4) return;
  const bool wasChecked = *buttons[source - 1];
  for (int i = 0; i < 4; ++i) *buttons[i] = i == source - 1;
  if (wasChecked) return;
  switch (source) {
    case 1: RB1CHANGE(); break;
    case 2: RB2CHANGE(); break;
    case 3: RB3CHANGE(); break;
    default: RB4CHANGE(); break;
  }
}

void TShowRom::setAdr(int32_t value) { SE_ADR = std::clamp(value, kAdrMin, kAdrMax); }

void TShowRom::BTN_EINLESENCLICK() {
  // For the flash the number is a sector and is used as it stands; otherwise it counts blocks of
  // 256 bytes, so 3 means address 768 (0x300).
  ADR = RB3 ? SE_ADR : SE_ADR * 256;
  // The buffer lies in the program's own memory, so this source works without a port or a
  // programmer.
  if (RB4) {
    SHOWDATA();
  } else {
    ComRt::OPENCOM(CoTypVar::AKTPORT, CoTypVar::BAUD);
    if (progrout::TESTPROGRAMMERREADY()) {
      SHOWDATA();
    } else {
      errorBox("Programmer nicht erkannt", "Programmer not found");
    }
    // Reached whether or not the programmer answered, so the port does not stay open between two
    // reads.
    ComRt::CLOSECOM();
  }
  ui().refresh(*this);
}

void TShowRom::SHOWDATA() {
  if (RB1) SHOWROM();
  if (RB2) SHOWRAM();
  if (RB3) SHOWFLASH();
  if (RB4) SHOWFILEDATA();
}

void TShowRom::startDump(const char* german, const char* english) {
  RomWin.clear();
  missingBytes = 0;
  RomWin.emplace_back("  ");
  RomWin.emplace_back(english_ ? english : german);
  RomWin.emplace_back("  ");
}

void TShowRom::SHOWROM() {
  ui().setBusyCursor(true);
  startDump("  Adresse   AVR-Daten", "  Address   AVR data");
  progrout::INITPROGMODE();
  int64_t address = ADR;
  // Two answers missing in a row: the programmer is gone, and the bytes still to come are shown
  // missing without waiting out a time-out for each (256 of them would take two minutes).
  int missingInARow = 0;
  for (int line = 0; line < kLines; ++line) {
    const int64_t lineAddress = address;
    ShRom::DumpBytes bytes{};
    for (auto& b : bytes) {
      b = missingInARow < kGoneAfterMissing ? progrout::READAVRBYTE(static_cast<int32_t>(address)) : -1;
      // An answered byte sets the count back to 0. If bytes 10 and 11 fail, the count reaches 2,
      // and from byte 12 on the read is skipped, -1 is stored and the count keeps rising.
      missingInARow = b < 0 ? missingInARow + 1 : 0;
      if (b < 0) ++missingBytes;
      ++address;
    }
    RomWin.push_back(ShRom::addressLine(lineAddress, bytes));
  }
  ui().setBusyCursor(false);
}

void TShowRom::SHOWRAM() {
  startDump("  Adresse   VARDO-RAM Daten", "  Address   VARDO RAM data");
  // READVARDORAM takes no address, so the start must be set before the first read; ADR is then
  // only counted along for the line labels and ends 256 higher.
  progrout::SETRAMADR(ADR);
  int missingInARow = 0;  // as in SHOWROM
  for (int line = 0; line < kLines; ++line) {
    const int64_t lineAddress = ADR;
    ShRom::DumpBytes bytes{};
    for (auto& b : bytes) {
      b = missingInARow < kGoneAfterMissing ? progrout::READVARDORAM() : -1;
      missingInARow = b < 0 ? missingInARow + 1 : 0;
      if (b < 0) ++missingBytes;
      ++ADR;
    }
    RomWin.push_back(ShRom::ramLine(lineAddress, bytes));
  }
}

void TShowRom::SHOWFLASH() {
  // Tested before startDump, so a failed reset leaves the previous dump in the window.
  if (!progrout::RESETFLASHPROG()) {
    errorBox("Keine Verbindung zum VARDO", "No connection to the VARDO");
    return;
  }
  startDump("  Adresse   VARDO-Flash Daten", "  Address   VARDO flash data");
  progrout::SENDFLASHSECT(ADR);
  for (int line = 0; line < kSectorLines; ++line) {
    ShRom::DumpBytes bytes{};
    // The flash delivers 8 bytes per block, so two blocks fill one line and a sector takes 2048 of
    // them.
    for (int half = 0; half < 2; ++half) {
      TDATARY block{};
      progrout::READBYTEFROMFLASH(block);  // its checksum result is not looked at
      for (int i = 0; i < 8; ++i) {
        if (block[size_t(i)] < 0) {
          errorBox("Keine Daten erhalten", "No data received");
          // Lines already complete stay in the window; the one being filled is dropped.
          return;
        }
        bytes[size_t(half * 8 + i)] = block[size_t(i)];
      }
    }
    RomWin.push_back(ShRom::sectorLine(ADR, line * kBytesPerLine, bytes));
  }
}

void TShowRom::SHOWFILEDATA() { dumpBuffer(ADR, MemRout::MEMSTOPADR); }

void TShowRom::dumpBuffer(int64_t from, int64_t last) {
  startDump("  Adresse   Intel-HEX Daten der Datei", "  Address   Intel HEX data of the file");
  int64_t address = from;
  // The test comes last, so at least one line appears even if `from` lies past `last`. Lines are
  // always full: 0x100 to 0x105 shows 0x100 to 0x10F.
  do {
    const int64_t lineAddress = address;
    ShRom::DumpBytes bytes{};
    for (auto& b : bytes) {
      // The last line may run past the end of the buffer; those bytes are shown as 0 and not read.
      b = address <= MemRout::MAXRAMMEM ? MemRout::READBYTE(static_cast<int32_t>(address)) : 0;
      ++address;
    }
    RomWin.push_back(ShRom::addressLine(lineAddress, bytes));
  } while (address <= last && address <= MemRout::MAXRAMMEM);
}

void TShowRom::showBufferAt(int32_t address) {
  SETLANGUAGE(CoVarStd::LANGUAGE);
  // Resets ADR and selects source 1, so it has to run before the buffer is selected and the
  // address is set.
  FORMACTIVATE();
  selectSource(4);
  // Rounds down to a block of 256 bytes: 0x1234 gives block 0x12, and the dump starts at 0x1200.
  const int32_t block = std::clamp(address, 0, MemRout::MAXRAMMEM) / 256;
  // Only the entry field is limited to kAdrMax; ADR is taken from the full block number.
  SE_ADR = std::min(block, kAdrMax);
  ADR = block * 256;
  // `last` is inclusive, hence the 1 taken off: from 0x1200 the dump ends at 0x111FF at the
  // latest, which is 4096 lines.
  dumpBuffer(ADR, std::min<int64_t>(MemRout::MEMSTOPADR, int64_t{ADR} + kMapDumpBytes - 1));
  ui().showWindow(*this, true);
}

void TShowRom::BTNOKCLICK() { ui().hideWindow(*this); }

void MEMORYDUMPANZEIGEN1CLICK(TShowRom& viewer) {
  viewer.SETLANGUAGE(CoVarStd::LANGUAGE);
  viewer.FORMACTIVATE();
  ui().showWindow(viewer, true);
}

}  // namespace vardo
