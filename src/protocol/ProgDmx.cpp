// SPDX-License-Identifier: GPL-3.0-or-later
// The DMX commands: the programmer's 512-channel buffer and output, the fixtures' bootloader
// frames, the byte tunnel to their bootloader, and the start of the programmer's own bootloader.
#include "buffer/MemRout.h"
#include "common/Choices.h"
#include "link/ComRt.h"
#include "protocol/ProgWire.h"
#include "protocol/progrout.h"
#include "settings/CoTypVar.h"

namespace vardo::progrout {

namespace {

using namespace ComRt;

constexpr int32_t kDmxOff = 196;
constexpr int32_t kDmxOn = 197;
constexpr int32_t kTunnelLevel = 199;
constexpr int32_t kStartBootloader = 202;
constexpr int32_t kDmxMode = 205;
constexpr int32_t kOpenTunnel = 206;
constexpr int32_t kDmxAdrHigh = 235;
constexpr int32_t kDmxData = 236;    // | bit 7 of the data byte
constexpr int32_t kTunnelByte = 238; // | bit 7 of the tunnel byte

constexpr int32_t kDmxChannels = 512;
constexpr int32_t kFrameLength = 5;  // channel 5 of a bootloader frame
constexpr int32_t kEnterBootloader = 10;
constexpr int32_t kLeaveBootloader = 11;
constexpr int32_t kTunnelFrame = 240;
constexpr int32_t kTunnelOpenEnd = 129;

// Tunnel data travels as two bytes with 7 payload bits each: bit 7 rides in the lowest bit of the
// prefix. 240 goes out as 239, 112; 100 as 238, 100.
int32_t tunnelPrefix(int32_t dat) { return kTunnelByte | ((dat >> 7) & 1); }

// Address 0 forces the address to be sent once; the other 511 channels follow on the mirror and
// cost two bytes each.
void clearDmxBuffer() {
  for (int32_t adr = 0; adr < kDmxChannels; ++adr) SETDMXDATABYTE(0, adr);
}

// Channels 1..7: the signature, 5, the command and the device type of the loaded image.
void writeBootloaderFrame(int32_t command) {
  int32_t adr = 0;
  // Buffer addresses count from 0, so channel 1 is address 0.
  for (uint8_t b : choices::kDmxBootFrameSignature) SETDMXDATABYTE(b, adr++);
  SETDMXDATABYTE(kFrameLength, adr++);
  SETDMXDATABYTE(command, adr++);
  SETDMXDATABYTE(MemRout::GTYPNR & 0xFF, adr);
}

}  // namespace

void DMXONOFF(bool ONFLG) {
  if (ONFLG) {
    OUTCOM(kDmxMode);
    OUTCOM(kDmxOn);
  } else {
    OUTCOM(kDmxOff);
  }
}

// Address and data are split into 7-bit halves: channel address 300 goes out as 44 and 2, data 200
// as 237 and 72.
void SETDMXDATABYTE(int32_t DATA, int32_t DMXADR) {
  // Consecutive writes skip the address; address 0 is sent even when the mirror matches, so each
  // pass from the start realigns the pointer.
  if (DMXADR != AKTDMXADR || DMXADR == 0) {
    OUTCOM(wire::kAdrLow7);
    OUTCOM(DMXADR & 0x7F);
    OUTCOM(kDmxAdrHigh);
    OUTCOM((DMXADR >> 7) & 0x7F);
    AKTDMXADR = DMXADR;
  }
  OUTCOM(kDmxData | ((DATA >> 7) & 1));
  OUTCOM(DATA & 0x7F);
  ++AKTDMXADR;
}

void STARTBLOVERDMX() {
  OUTCOM(kDmxMode);
  clearDmxBuffer();
  writeBootloaderFrame(kEnterBootloader);
  OUTCOM(kDmxOn);
  DELAYMS(5000);
  OUTCOM(kDmxOff);
  DELAYMS(250);
  // The frame is overwritten while the output is off, so switching on again sends zeros and does
  // not repeat the command.
  clearDmxBuffer();
  OUTCOM(kDmxOn);
  DELAYMS(300);
  OUTCOM(kDmxOff);
  DELAYMS(100);
}

void STOPBLOVERDMX() {
  OUTCOM(kDmxMode);
  clearDmxBuffer();
  writeBootloaderFrame(kLeaveBootloader);
  OUTCOM(kDmxOn);
  DELAYMS(1000);
  OUTCOM(kDmxOff);
  clearDmxBuffer();
  OUTCOM(kDmxOn);
  DELAYMS(500);
  OUTCOM(kDmxOff);
}

void OPENDMXTUNNEL() {
  OUTCOM(kOpenTunnel);
  SENDBYTEOVERTUNNEL(kTunnelFrame);
  SENDBYTEOVERTUNNEL(kTunnelFrame);
  for (uint8_t b : choices::kTunnelOpenSignature) SENDBYTEOVERTUNNEL(b);
  SENDBYTEOVERTUNNEL(kTunnelOpenEnd);
  for (int i = 0; i < 4; ++i) SENDBYTEOVERTUNNEL(kTunnelFrame);
}

void SENDBYTEOVERTUNNEL(int32_t DAT) {
  // A value outside a byte, such as a negative time-out result, is dropped without notice to the
  // caller.
  if (DAT < 0 || DAT > 255) return;
  OUTCOM(tunnelPrefix(DAT));
  OUTCOM(DAT & 0x7F);
}

void SEND4BYTEOVERTUNNEL(int32_t DAT1, int32_t DAT2, int32_t DAT3, int32_t DAT4) {
  // No range check here: each value must already be 0..255, since higher bits are cut off.
  OUTCOM8BT(tunnelPrefix(DAT1), DAT1 & 0x7F, tunnelPrefix(DAT2), DAT2 & 0x7F, tunnelPrefix(DAT3),
            DAT3 & 0x7F, tunnelPrefix(DAT4), DAT4 & 0x7F);
}

int32_t GETPGDMXBUFFERLEVEL() {
  OUTCOM(kTunnelLevel);
  const int32_t level = INCOM();
  // Returned before scaling, because -1 * 100 / 127 is 0 and would read as an empty buffer. A
  // level of 64 gives 50.
  if (level < 0) return level;
  return level * 100 / 127;
}

void BOOTLOADERSTARTEN() {
  AKTADR = -1;
  CLOSECOM();
  DELAYMS(200);
  OPENCOM(CoTypVar::AKTPORT, CoTypVar::BAUD);
  DELAYMS(200);
  CLEARINCOM();
  OUTCOM(wire::kFiller);
  DELAYMS(20);
  OUTCOM(wire::kFiller);
  DELAYMS(20);
  OUTCOM(kStartBootloader);
  DELAYMS(3000);
}

}  // namespace vardo::progrout
