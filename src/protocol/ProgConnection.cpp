// SPDX-License-Identifier: GPL-3.0-or-later
// Synchronisation, identification and the AVR commands of the programmer.
#include "protocol/progrout.h"

#include "link/ComRt.h"
#include "protocol/ProgWire.h"
#include "settings/CoTypVar.h"

namespace vardo::progrout {

int32_t PROGRTYP = 0;
int32_t PGVERS = 0;
int32_t PGBLVERS = 0;
int32_t FLASHCODE = 0;
int32_t PGFILEANZ = 16;
bool VERSIONSCOMPLETE = false;
int32_t AKTADR = -1;
int32_t AKTDMXADR = -1;
std::array<int32_t, 16> RDBLK{};
FLNMRECARYTYPE FLNMRECARY{};

void resetState() {
  PROGRTYP = 0;
  PGVERS = 0;
  PGBLVERS = 0;
  FLASHCODE = 0;
  PGFILEANZ = 16;
  VERSIONSCOMPLETE = false;
  AKTADR = -1;
  AKTDMXADR = -1;
  RDBLK.fill(0);
  FLNMRECARY = FLNMRECARYTYPE{};
}

namespace {

using namespace ComRt;
using wire::kFiller;
using wire::kSyncPattern;

constexpr int32_t kIdentify = 0xC1;
constexpr int32_t kVersionData = 0xC2;
constexpr int32_t kBootloaderProbe = 0xF1;
constexpr int32_t kBootloaderProbeAnswer = 10;
constexpr int32_t kProgMode = 0xD0;
constexpr int32_t kReleaseReset = 0xD1;
constexpr int32_t kChipErase = 0xD2;
constexpr int32_t kReadByte = 0xD3;
constexpr int32_t kReadBlock = 0xDF;
constexpr int32_t kAdrLow = 0xF0;    // also the third byte of an ISP instruction
constexpr int32_t kAdrMid = 0xF1;    // also the second byte of an ISP instruction
constexpr int32_t kAdrHigh = 0xF9;
constexpr int32_t kIspFirst = 0xF4;
constexpr int32_t kIspExecute = 0xF6;
constexpr int32_t kProgByte = 0xF2;
constexpr int32_t kProgLock90S = 0xF3;
constexpr int32_t kLoadPage = 0xF5;
constexpr int32_t kWritePage = 0xD8;
constexpr int32_t kTargetSync = 0x53;
constexpr int32_t kFirstMegaCode = 20;  // catalogue codes below are the AT90S family and AT89S8252

constexpr int kIdentifyAttempts = 4;

void sendFillers(int n) {
  for (int i = 0; i < n; ++i) OUTCOM(kFiller);
}

bool identifyOnce() {
  CLEARINCOM();
  sendFillers(4);
  DELAYMS(10);
  for (int32_t b : kSyncPattern) OUTCOM(b);
  sendFillers(5);
  DELAYMS(10);
  CLEARINCOM();
  OUTCOM(kIdentify);
  PROGRTYP = INCOMFST();
  return PROGRTYP == VARDO;
}

constexpr int kVersionRereads = 3;

void readVersionData() {
  OUTCOM(kVersionData);
  PGVERS = INCOMFST();
  PGBLVERS = INCOMFST();
  FLASHCODE = INCOMFST();
  PGFILEANZ = INCOMFST();
  VERSIONSCOMPLETE = PGVERS >= 0 && PGBLVERS >= 0 && FLASHCODE >= 0 && (PGFILEANZ == 4 || PGFILEANZ == 16);
  if (PGFILEANZ != 4) PGFILEANZ = 16;
}

// The answer of a lock or fuse command: true when one came.
bool answered() { return INCOM() >= 0; }

// After a time-out the programmer's pointer may or may not have moved: the next access must
// send the address again.
void forgetAddressIfLost(int32_t answer) {
  if (answer < 0) AKTADR = -1;
}

// One ISP instruction (a, b, 0x00, data) through the instruction registers: true when answered. The
// registers are the low and middle address registers, so the address mirror is void afterwards.
bool ispInstruction(int32_t first, int32_t second, int32_t data) {
  OUTCOM(kIspFirst);
  OUTCOM(first);
  OUTCOM(kAdrMid);
  OUTCOM(second);
  OUTCOM(kAdrLow);
  OUTCOM(0x00);
  OUTCOM(kIspExecute);
  OUTCOM(data & 0xFF);
  const bool ok = answered();
  AKTADR = -1;
  return ok;
}

}  // namespace

bool INITPROGRAMMER() {
  AKTADR = -1;
  FLASHCODE = 0;
  PGFILEANZ = 16;
  VERSIONSCOMPLETE = false;
  for (int attempt = 0; attempt < kIdentifyAttempts; ++attempt) {
    if (identifyOnce()) {
      readVersionData();
      return true;
    }
  }
  OUTCOM(kBootloaderProbe);
  if (INCOMFST() == kBootloaderProbeAnswer) {
    PROGRTYP = VARDOBL;
    return true;
  }
  return false;
}

bool TESTPROGRAMMERREADY() {
  PROGRTYP = 0;
  PGVERS = 0;
  AKTADR = -1;
  AKTDMXADR = -1;
  return INITPROGRAMMER();
}

bool CONFIRMVERSIONS() {
  for (int i = 0; i < kVersionRereads && !VERSIONSCOMPLETE; ++i) {
    // A late byte of the last answer must not be taken for the first of this one.
    DELAYMS(10);
    CLEARINCOM();
    readVersionData();
  }
  return VERSIONSCOMPLETE;
}

bool INITPROGMODE() {
  if (!INITPROGRAMMER()) return false;
  sendFillers(3);
  DELAYMS(10);
  CLEARINCOM();
  OUTCOM(kProgMode);
  if (INCOMDLY(500) == kTargetSync) return true;
  DELAYMS(100);
  CLEARINCOM();
  return false;
}

void RELEASERESET() {
  AKTADR = -1;
  OUTCOM(kReleaseReset);
  DELAYMS(10);
}

void STOPAVR() {
  AKTADR = -1;
  OUTCOM(kProgMode);
  INCOM();
}

bool SETAVRADR(int32_t ADR) {
  if (ADR == AKTADR && ADR != 0) return true;
  OUTCOM(kAdrLow);
  OUTCOM(ADR & 0xFF);
  OUTCOM(kAdrMid);
  OUTCOM((ADR >> 8) & 0xFF);
  OUTCOM(kAdrHigh);
  OUTCOM((ADR >> 16) & 0xFF);
  AKTADR = ADR;
  return true;
}

int32_t READAVRBYTE(int32_t ADR) {
  SETAVRADR(ADR);
  OUTCOM(kReadByte);
  const int32_t answer = INCOM();
  ++AKTADR;
  forgetAddressIfLost(answer);
  return answer;
}

int32_t READAVRBLOCK(int32_t ADR) {
  SETAVRADR(ADR);
  OUTCOM(kReadBlock);
  const int32_t first = INCOM();
  ++AKTADR;
  if (first < 0) {
    AKTADR = -1;
    return -1;
  }
  RDBLK[0] = first;
  bool lost = false;
  for (size_t i = 1; i < RDBLK.size(); ++i) {
    RDBLK[i] = INCOMFST();
    ++AKTADR;
    lost = lost || RDBLK[i] < 0;
  }
  if (lost) AKTADR = -1;
  return 0;
}

int32_t PROGAVRBYTE(int32_t ADR, int32_t DATA) {
  SETAVRADR(ADR);
  OUTCOM(kProgByte);
  OUTCOM(DATA & 0xFF);
  const int32_t answer = INCOM();
  ++AKTADR;
  forgetAddressIfLost(answer);
  return answer;
}

bool MOVEAVRPAGE(int32_t ADR, const TDATARY& DA) {
  SETAVRADR(ADR);
  OUTCOM(kLoadPage);
  int32_t sum = 0;
  for (int i = 0; i < 8; ++i) {
    OUTCOM(DA[i] & 0xFF);
    sum += DA[i] & 0xFF;
  }
  const int32_t answer = INCOM();
  AKTADR += 8;
  forgetAddressIfLost(answer);
  return answer == (sum & 0xFF);
}

void PROGAVRPAGE() {
  OUTCOM(kWritePage);
  INCOM();
}

bool PROGAVRLOCK(int32_t DATA) {
  if (CoTypVar::PROZTYP >= kFirstMegaCode) return ispInstruction(0xAC, 0xE0, DATA);
  OUTCOM(kProgLock90S);
  OUTCOM(DATA & 0xFF);
  return answered();
}

bool PROGFUSEBITS(int32_t FE, int32_t FH, int32_t FL) {
  CLEARINCOM();
  if (CoTypVar::PROZTYP < kFirstMegaCode) return true;
  bool ok = ispInstruction(0xAC, 0xA0, FL);
  // The instruction code (0xF4) and the third byte (0xF0) are still in the registers.
  OUTCOM(kAdrMid);
  OUTCOM(0xA8);
  OUTCOM(kIspExecute);
  OUTCOM(FH & 0xFF);
  ok = answered() && ok;
  if (CoTypVar::GETPROZEXFUSE(CoTypVar::PROZTYP)) {
    OUTCOM(kAdrMid);
    OUTCOM(0xA4);
    OUTCOM(kIspExecute);
    OUTCOM(FE & 0xFF);
    ok = answered() && ok;
  }
  return ok;
}

void ERASEAVR() {
  OUTCOM(kChipErase);
  INCOM();
  DELAYMS(100);
}

}  // namespace vardo::progrout
