// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// MemRout: the 16 MiB image buffer with the address range written since the last clear, and the
// scan for the information block that firmware images carry (GETDATAINFO) with the variables
// that publish it. Process-wide state; only the user-interface thread uses it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vardo::MemRout {

// Highest address of the buffer; the addressable window is 0 .. MAXRAMMEM.
inline constexpr int32_t MAXRAMMEM = 16777215;
// Value of MEMSTARTADR and FIRSTDATADR while nothing was written.
inline constexpr int32_t NOADR = 2147483647;

// The image itself; a static array, allocated once for the life of the process. Only WRITEBYTE,
// READBYTE and CLEARMEM touch it.
extern uint8_t DATARY[MAXRAMMEM + 1];

extern int32_t MEMSTARTADR;  // lowest address offered to WRITEBYTE since the last clear (NOADR: none)
extern int32_t MEMSTOPADR;   // highest address offered to WRITEBYTE since the last clear (0: none)
extern int32_t MEMOFFSET;    // added to every address; CLEARMEM sets 0 and nothing sets another value
extern int32_t FIRSTDATADR;  // lowest address written with a value other than 255 (NOADR: none)
extern bool DATACHANGED;     // the buffer was written since it was cleared
extern uint8_t DEFMEMDAT;    // fill value of a cleared buffer (255)
extern bool CLRMEMFLG;       // while false (merging a file) CLEARMEM does nothing at all
// The buffer holds what a read-back copied from the target chip (set by the read-back after a
// run without error; CLEARMEM, and so every file load, takes it back). While it is set the main
// window does not reload the current file over it.
extern bool bufferHoldsChipData;

namespace detail {
// The cells stored since the buffer was last filled (usedLow > usedHigh: none). A clear fills only
// these when the rest still holds the fill value, so that a load of a small file does not rewrite
// all 16 MiB. Kept by WRITEBYTE and WRITEBYTES.
extern int32_t usedLow;
extern int32_t usedHigh;
inline void markUsed(int32_t lo, int32_t hi) {
  if (lo < usedLow) usedLow = lo;
  if (hi > usedHigh) usedHigh = hi;
}
// One bit per cell: set when a byte was stored there since the last clear, so that the image's
// used ranges are known exactly (a stored 0xFF counts, a gap between records does not).
inline constexpr int32_t kWrittenWords = (MAXRAMMEM + 1) / 64;
extern uint64_t writtenBits[kWrittenWords];
// Sets the bits of lo .. hi (inside the window).
void markWritten(int32_t lo, int32_t hi);
// Counts every store and clear; the memory map recomputes only when it has moved.
extern uint64_t changes;
}  // namespace detail

// A number that changes whenever the buffer or its range may have changed (every WRITEBYTE,
// WRITEBYTES and clear); equal numbers mean an unchanged buffer.
inline uint64_t changeCount() { return detail::changes; }
// Whether the byte at `adr` (inside the window) was stored since the last clear.
inline bool isWritten(int32_t adr) {
  return (detail::writtenBits[adr >> 6] >> (adr & 63)) & 1U;
}

// The image information block, filled by GETDATAINFO.
extern int32_t PROZNUMMER;   // processor code of the image
extern int32_t PROZFUSEL;
extern int32_t PROZFUSEH;
extern int32_t PROZFUSEE;
extern int32_t GTYPNR;       // device type number
extern int32_t MAINVERSNR;   // main version
extern int32_t APPVERSNR;    // application version
extern int32_t APPCPUNR;     // CPU number
extern int32_t APPVERSMIN;   // programming parameters (version 7 blocks only) ...
extern int32_t APPBAUDRATE;
extern int32_t APPPAGELEN;
extern int32_t APPPGPRGTI;
extern int32_t APPERASETI;   // ... up to here
extern int32_t SIGTYP;       // version of the block found (5, 6 or 7)
extern int32_t ADRSIGNATUR;  // address of the marker of a version 7 block
// Title and version, for display. Title bytes are kept as they are, one character per byte.
extern std::string DATAINFO;
// The title cut or padded with blanks to exactly 20 characters, for the programmer's display.
extern std::string FILEINFO;

// Stores one byte. Widens the image range for any address and value; stores only an address in
// 0 .. MAXRAMMEM and a value in 0 .. 255, anything else is dropped silently.
void WRITEBYTE(int32_t ADR, int32_t B);
// Fetches one byte: 0 .. 255 inside the window, 0 outside it.
void READBYTE(int32_t ADR, int32_t& B);
int32_t READBYTE(int32_t ADR);
// Runs of bytes for the file readers and writers (a 16 MiB image is 16 million calls otherwise):
// WRITEBYTES is exactly WRITEBYTE(ADR + i, B[i]) and READBYTES exactly B[i] = READBYTE(ADR + i),
// for i = 0 .. n-1 in that order, addresses in 32-bit arithmetic.
inline void WRITEBYTES(int32_t ADR, const uint8_t* B, int32_t n) {
  if (n <= 0) return;
  ++detail::changes;
  const int64_t first = static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(ADR) + static_cast<uint32_t>(MEMOFFSET)));
  const int64_t last = first + n - 1;
  if (last > 2147483647) {  // the run wraps to negative addresses: one by one
    for (int32_t i = 0; i < n; ++i) WRITEBYTE(static_cast<int32_t>(static_cast<uint32_t>(ADR) + static_cast<uint32_t>(i)), B[i]);
    return;
  }
  if (last > MEMSTOPADR) MEMSTOPADR = static_cast<int32_t>(last);
  if (first < MEMSTARTADR) MEMSTARTADR = static_cast<int32_t>(first);
  const int64_t lo = first < 0 ? 0 : first;
  const int64_t hi = last > MAXRAMMEM ? MAXRAMMEM : last;
  if (lo > hi) return;
  for (int64_t a = lo; a <= hi && a < FIRSTDATADR; ++a) {
    if (B[a - first] < 255) {
      FIRSTDATADR = static_cast<int32_t>(a);
      break;
    }
  }
  for (int64_t a = lo; a <= hi; ++a) DATARY[a] = B[a - first];
  detail::markUsed(static_cast<int32_t>(lo), static_cast<int32_t>(hi));
  detail::markWritten(static_cast<int32_t>(lo), static_cast<int32_t>(hi));
  DATACHANGED = true;
}
inline void READBYTES(int32_t ADR, uint8_t* B, int32_t n) {
  const int64_t first = static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(ADR) + static_cast<uint32_t>(MEMOFFSET)));
  if (n > 0 && first >= 0 && first + n - 1 <= MAXRAMMEM) {  // the usual case: all inside the window
    for (int32_t i = 0; i < n; ++i) B[i] = DATARY[first + i];
    return;
  }
  for (int32_t i = 0; i < n; ++i) {
    const int32_t a = static_cast<int32_t>(static_cast<uint32_t>(ADR) + static_cast<uint32_t>(i) + static_cast<uint32_t>(MEMOFFSET));
    B[i] = a < 0 || a > MAXRAMMEM ? 0 : DATARY[a];
  }
}
// Empties the buffer (every cell DEFMEMDAT, sentinels, numeric block fields 0) if CLRMEMFLG is set.
// Only the cells stored since the last clear are rewritten; the result is the same as a fill of all.
void CLEARMEM();
// Sets the defaults and clears; called once by the main window's creation.
void INITMEMROUT();
// Scans the buffer for the information block and the two version markers and sets the variables.
void GETDATAINFO();

// Addresses first .. last of the buffer, both included.
struct BufferArea {
  int32_t first;
  int32_t last;
  friend bool operator==(const BufferArea&, const BufferArea&) = default;
};
// Where the information block that GETDATAINFO reads lies in the buffer as it is now: its
// version (5, 6 or 7), the address of its 0xA5 marker and the bytes it takes, from the reserved
// bytes before the marker (version 7) to the zero behind the title (version 6: to the CPU number
// behind it). nullopt when the buffer holds none.
struct InfoBlockPlace {
  int32_t version;
  int32_t marker;
  BufferArea area;
};
std::optional<InfoBlockPlace> findInfoBlock();
// The 58-byte serial-number area that the programming run patches (marker 0xA5 0x55 0xAA 0x01,
// found as the run finds it: not in an image up to address 100, not at address 0, first one
// wins); nullopt when there is none.
std::optional<BufferArea> findSerialArea();

// The whole state of the buffer (cells, range, written marks, information block and the chip-copy
// mark), kept so that an operation that filled the buffer can put back what it held before.
struct BufferCopy {
  std::vector<uint8_t> cells;        // usedLow .. usedHigh
  std::vector<uint64_t> writtenBits;  // the words of usedLow .. usedHigh
  int32_t usedLow = 0, usedHigh = -1;
  int filledWith = 0;
  int32_t memStart = 0, memStop = 0, memOffset = 0, firstData = 0;
  bool dataChanged = false, holdsChipData = false;
  int32_t blockFields[15] = {};
  std::string dataInfo, fileInfo;
};
BufferCopy copyBuffer();
void restoreBuffer(const BufferCopy& copy);

// Back to the start-of-process values (every cell 0, range 0 .. 0, block fields -1).
void resetState();

}  // namespace vardo::MemRout
