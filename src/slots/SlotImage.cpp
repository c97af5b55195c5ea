// SPDX-License-Identifier: GPL-3.0-or-later
#include "slots/SlotImage.h"

#include "buffer/MemRout.h"
#include "settings/CoTypVar.h"

#include <algorithm>

namespace vardo::FlSave {

namespace {

// Builds the slot header from the global image buffer, fuse settings and information block, and
// works out how far the data stream runs and whether the image fits. Nothing is cached: each call
// reads the globals as they are, so the image must be loaded before the header or the limit is
// computed.
constexpr int kNameOffset = 16;
constexpr int kNameBytes = 20;

struct StorageLimit {
  int32_t flashCode;
  int32_t slotCount;
  int32_t maxStopAdr;
  const char* text;
};

constexpr StorageLimit kLimits[] = {
    {38, 16, 130000, "Speicherbedarf zu gross (max. 130 KByte)"},
    {38, 4, 523000, "Speicherbedarf zu gross (max. 523 KByte)"},
    {40, 16, 523000, "Speicherbedarf zu gross (max. 523 KByte)"},
    {40, 4, 2000000, "Speicherbedarf zu gross (max. 2000 KByte)"},
};

uint8_t low8(int32_t v) { return static_cast<uint8_t>(v & 0xFF); }

}  // namespace

int32_t imageChecksum() {
  // Addresses beyond the buffer read as 0 and add nothing.
  const int64_t last = std::min<int64_t>(int64_t(MemRout::MEMSTOPADR) + 1, MemRout::MAXRAMMEM);
  // Unsigned wraparound is harmless: 2^32 is a multiple of 256, so the low byte stays exact.
  uint32_t sum = 0;
  for (int64_t a = 0; a <= last; ++a) sum += static_cast<uint32_t>(MemRout::READBYTE(static_cast<int32_t>(a)));
  return static_cast<int32_t>(sum & 0xFF);
}

SlotHeader slotHeader() {
  using namespace MemRout;
  // Zero-initialised, so bytes 36 to 39, which are never assigned, go out as 0.
  SlotHeader h{};
  const int64_t length = int64_t(MEMSTOPADR) + 1;
  h[0] = low8(imageChecksum());
  // Length is stored low byte first: MEMSTOPADR 0x12345 gives length 0x12346, stored as 46 23 01
  // hex.
  h[1] = static_cast<uint8_t>(length & 0xFF);
  h[2] = static_cast<uint8_t>((length >> 8) & 0xFF);
  h[3] = static_cast<uint8_t>((length >> 16) & 0xFF);
  h[4] = low8(CoTypVar::FUSELOW);
  h[5] = low8(CoTypVar::FUSEHIGH);
  h[6] = low8(CoTypVar::FUSEEXT);
  h[7] = PROZNUMMER < 0 ? 255 : low8(PROZNUMMER);
  h[8] = low8(MAINVERSNR);
  h[9] = CoTypVar::GETPROZEXFUSE(PROZNUMMER) ? 255 : 0;
  // Page size minus one lets 256 fit in a byte, as 255.
  h[10] = PROZNUMMER < 60 ? low8(CoTypVar::GETPROZPAGEBYTE(PROZNUMMER) - 1) : low8(APPPAGELEN & ~1);
  h[11] = low8(GTYPNR);
  h[12] = low8(APPVERSMIN);
  h[13] = low8(APPBAUDRATE);
  h[14] = low8(APPPGPRGTI);
  h[15] = low8(APPERASETI);
  // The name field: FILEINFO space-padded to 20 characters; zero bytes when no image ever named
  // itself. Positions 21 .. 24 of the field stay zero.
  if (!FILEINFO.empty()) {
    // Longer names are cut at 20 bytes; "ABC" is followed by 17 spaces.
    for (int i = 0; i < kNameBytes; ++i) {
      h[size_t(kNameOffset + i)] =
          i < static_cast<int>(FILEINFO.size()) ? static_cast<uint8_t>(FILEINFO[size_t(i)]) : uint8_t(' ');
    }
  }
  return h;
}

// MEMSTOPADR 1000 gives 1051 | 31 = 1055; with the 40 header bytes that is 1096, or 34 blocks of
// 32 plus 8.
int64_t lastStreamedAddress() { return (int64_t(MemRout::MEMSTOPADR) + 51) | 31; }

std::string storageLimitText(int32_t flashCode, int32_t slotCount, int32_t memStopAdr) {
  for (const auto& l : kLimits) {
    if (l.flashCode == flashCode && l.slotCount == slotCount) {
      // The limit itself still fits: with flash code 38 and 16 slots, 130000 passes and 130001 is
      // refused.
      return memStopAdr > l.maxStopAdr ? l.text : std::string();
    }
  }
  return {};
}

}  // namespace vardo::FlSave
