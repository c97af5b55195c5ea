// SPDX-License-Identifier: GPL-3.0-or-later
// The storage commands: slot scheme, sector erase, sequential flash writes and reads, the slot
// check, the slot directory and the programmer's RAM.
#include "link/ComRt.h"
#include "protocol/ProgWire.h"
#include "protocol/progrout.h"
#include "settings/CoTypVar.h"

namespace vardo::progrout {

namespace {

using namespace ComRt;
using wire::kAck;

constexpr int32_t kReadRam = 195;
constexpr int32_t kClearSector = 213;
constexpr int32_t kReadFlash = 214;
constexpr int32_t kResetFlashProg = 217;
constexpr int32_t kMoveAndProg = 218;
constexpr int32_t kProgPageRest = 220;
constexpr int32_t kErasedBlock = 221;
constexpr int32_t kRamAdrHigh = 225;
constexpr int32_t kFileListEntry = 227;
constexpr int32_t kFlashSect = 228;
constexpr int32_t kFileCount = 229;
constexpr int32_t kWriteBlock = 231;
constexpr int32_t kTestFlash = 232;

constexpr int kWriteAttempts = 5;
constexpr int kNameBytes = 20;
constexpr int32_t kEraseTimeoutMs = 10000;
constexpr int32_t kTestFlashTimeoutMs = 10000;

bool isErasedBlock(const TDATARY& DA) {
  for (int32_t v : DA) {
    if (v != 255) return false;
  }
  return true;
}

// After a bad block the programmer may be anywhere inside a command: the pattern and three
// fillers bring it back to its command loop, and whatever it still sends is dropped.
void resynchronise() {
  for (int32_t b : wire::kSyncPattern) OUTCOM(b);
  for (int i = 0; i < 3; ++i) OUTCOM(wire::kFiller);
  CLEARINCOM();
}

// Reads one directory entry's name: the 20 bytes cut after the last byte above 32 (at least one
// character is kept). False on a time-out.
bool readEntryName(std::string& name) {
  name.clear();
  size_t lastVisible = 1;
  for (int pos = 1; pos <= kNameBytes; ++pos) {
    const int32_t b = INCOM();
    if (b < 0) return false;
    name.push_back(static_cast<char>(b));
    if (b > 32) lastVisible = static_cast<size_t>(pos);
  }
  name.resize(lastVisible);
  return true;
}

}  // namespace

void SENDPRFILEANZ(int32_t ANZ) {
  OUTCOM(kFileCount);
  OUTCOM(ANZ & 0x7F);
}

void SENDFLASHSECT(int32_t NR) {
  OUTCOM(kFlashSect);
  OUTCOM(NR & 0x7F);
}

int32_t CLRFLASHSEKTOR() {
  OUTCOM(kClearSector);
  return INCOMDLY(kEraseTimeoutMs);
}

bool RESETFLASHPROG() {
  OUTCOM(kResetFlashProg);
  return INCOM() == kAck;
}

bool READBYTEFROMFLASH(TDATARY& DA) {
  OUTCOM(kReadFlash);
  int32_t sum = 0;
  for (int i = 0; i < 8; ++i) {
    DA[i] = INCOMFST();
    sum += DA[i];
  }
  const int32_t check = INCOM();
  // A missing byte (negative) can never add up to a checksum that arrived.
  for (int i = 0; i < 8; ++i) {
    if (DA[i] < 0) return false;
  }
  return check == (sum & 0xFF);
}

bool WRITEVARDOBYTEINFLASH(const TDATARY& DA) {
  if (isErasedBlock(DA)) {
    OUTCOM(kErasedBlock);
    return INCOM() == kAck;
  }
  int32_t checksum = 0;
  for (int32_t v : DA) checksum = (checksum + (v & 0xFF)) & 0xFF;
  for (int attempt = 0; attempt < kWriteAttempts; ++attempt) {
    OUTCOM32DBT(kWriteBlock, DA);
    const int32_t answer = INCOM();
    if (answer == checksum) return MOVEDATINFLASHPAGEANDPROG();
    CoTypVar::APPENDLOGFILE("Prüfsumme Ist  : ", answer);
    CoTypVar::APPENDLOGFILE("Prüfsumme Soll : ", checksum);
    resynchronise();
  }
  return false;
}

bool MOVEDATINFLASHPAGEANDPROG() {
  OUTCOM(kMoveAndProg);
  return INCOM() == kAck;
}

bool PROGFLASHPAGEREST() {
  OUTCOM(kProgPageRest);
  return INCOM() == kAck;
}

bool TESTFLASH(int32_t NR) {
  DELAYMS(1000);
  OUTCOM(kTestFlash);
  OUTCOM(NR & 0xFF);
  DELAYMS(1000);
  return INCOMDLY(kTestFlashTimeoutMs) == kAck;
}

bool READFILELISTFROMVARDO() {
  for (int i = 0; i < static_cast<int>(FLNMRECARY.size()); ++i) {
    OUTCOM(kFileListEntry);
    OUTCOM(i);
    const int32_t version = INCOM();
    if (version < 0) return false;
    FLNMRECARY[i].VNR = version;
    std::string name;
    if (!readEntryName(name)) return false;
    FLNMRECARY[i].FN = version == 255 ? std::string() : name;
  }
  return true;
}

void SETRAMADR(int32_t ADR) {
  OUTCOM(wire::kAdrLow7);
  OUTCOM(ADR & 0x7F);
  OUTCOM(kRamAdrHigh);
  OUTCOM((ADR >> 7) & 0x7F);
}

int32_t READVARDORAM() {
  OUTCOM(kReadRam);
  return INCOM();
}

}  // namespace vardo::progrout
