// SPDX-License-Identifier: GPL-3.0-or-later
#include "buffer/MemRout.h"

#include <array>
#include <cstring>

#include <sys/mman.h>

namespace vardo::MemRout {

// Aligned to 2 MiB and marked for huge pages before anything touches it: the first clear then
// faults in 8 pages instead of 4096, which is most of the cost of a load in a fresh process.
alignas(1 << 21) uint8_t DATARY[MAXRAMMEM + 1];

namespace {
// Runs while this file's variables are initialised. If the kernel refuses, only this flag is
// false; the buffer works the same with ordinary pages.
const bool kHugePagesAdvised = [] { return ::madvise(DATARY, sizeof DATARY, MADV_HUGEPAGE) == 0; }();
}  // namespace

int32_t MEMSTARTADR = 0;
int32_t MEMSTOPADR = 0;
int32_t MEMOFFSET = 0;
int32_t FIRSTDATADR = 0;
bool DATACHANGED = false;
uint8_t DEFMEMDAT = 255;
bool CLRMEMFLG = true;
bool bufferHoldsChipData = false;

namespace detail {
// Low above high means empty, and these values let the first markUsed set both ends by plain
// comparison.
int32_t usedLow = MAXRAMMEM + 1;
int32_t usedHigh = -1;
uint64_t writtenBits[kWrittenWords];
uint64_t changes = 0;

void markWritten(int32_t lo, int32_t hi) {
  const int32_t firstWord = lo >> 6;
  const int32_t lastWord = hi >> 6;
  // head covers the bits from lo upwards, tail those up to hi. For 70 .. 130, head sets bits 6 ..
  // 63 of word 1 and tail bits 0 .. 2 of word 2. Within a single word only their overlap may be
  // set.
  const uint64_t head = ~uint64_t{0} << (lo & 63);
  const uint64_t tail = ~uint64_t{0} >> (63 - (hi & 63));
  if (firstWord == lastWord) {
    writtenBits[firstWord] |= head & tail;
    return;
  }
  writtenBits[firstWord] |= head;
  for (int32_t w = firstWord + 1; w < lastWord; ++w) writtenBits[w] = ~uint64_t{0};
  writtenBits[lastWord] |= tail;
}
}  // namespace detail

int32_t PROZNUMMER = -1;
int32_t PROZFUSEL = -1;
int32_t PROZFUSEH = -1;
int32_t PROZFUSEE = -1;
int32_t GTYPNR = -1;
int32_t MAINVERSNR = 0;
int32_t APPVERSNR = -1;
int32_t APPCPUNR = -1;
int32_t APPVERSMIN = -1;
int32_t APPBAUDRATE = -1;
int32_t APPPAGELEN = -1;
int32_t APPPGPRGTI = -1;
int32_t APPERASETI = -1;
int32_t SIGTYP = 0;
int32_t ADRSIGNATUR = 0;
std::string DATAINFO;
std::string FILEINFO;

namespace {

// ADR + MEMOFFSET with the wrap-around of 32-bit arithmetic, without undefined behaviour.
int32_t offsetAddress(int32_t adr) {
  return static_cast<int32_t>(static_cast<uint32_t>(adr) + static_cast<uint32_t>(MEMOFFSET));
}

// The value every cell outside detail::usedLow .. usedHigh holds (the static array starts as 0).
int filledWith = 0;

// Every cell to `value`: only the used cells when the rest already holds it.
void fillBuffer(uint8_t value) {
  // Unused cells still hold the old fill value, so a different one needs all 16 MiB and every bit
  // rewritten. Otherwise only the used range can deviate, and an empty one needs no work.
  if (filledWith != value) {
    std::memset(DATARY, value, sizeof DATARY);
    std::memset(detail::writtenBits, 0, sizeof detail::writtenBits);
  } else if (detail::usedLow <= detail::usedHigh) {
    std::memset(DATARY + detail::usedLow, value, static_cast<std::size_t>(detail::usedHigh - detail::usedLow) + 1);
    // Bits are set only inside usedLow .. usedHigh.
    const int32_t firstWord = detail::usedLow >> 6;
    const int32_t lastWord = detail::usedHigh >> 6;
    std::memset(detail::writtenBits + firstWord, 0, static_cast<std::size_t>(lastWord - firstWord + 1) * sizeof(uint64_t));
  }
  ++detail::changes;
  filledWith = value;
  detail::usedLow = MAXRAMMEM + 1;
  detail::usedHigh = -1;
}

// MAINVERSNR, SIGTYP, ADRSIGNATUR and the two texts are not among these fields: CLEARMEM leaves
// them as they are, and resetState sets them itself.
void setBlockFields(int32_t v) {
  for (int32_t* p : {&GTYPNR, &APPVERSNR, &APPCPUNR, &APPVERSMIN, &APPBAUDRATE, &APPPAGELEN, &APPPGPRGTI,
                     &APPERASETI, &PROZNUMMER, &PROZFUSEL, &PROZFUSEH, &PROZFUSEE}) {
    *p = v;
  }
}

}  // namespace

void WRITEBYTE(int32_t ADR, int32_t B) {
  // Counted ahead of the checks, since a byte that is then dropped can still widen the image
  // range.
  ++detail::changes;
  ADR = offsetAddress(ADR);
  // After a clear the stop address is 0, so a single byte written at address 0 leaves it
  // unchanged; only MEMSTARTADR, no longer NOADR, shows that something was written.
  if (ADR > MEMSTOPADR) MEMSTOPADR = ADR;
  if (ADR < MEMSTARTADR) MEMSTARTADR = ADR;
  if (ADR >= 0 && ADR <= MAXRAMMEM && B >= 0 && B <= 255) {
    // A 255 is stored and marked as used but does not lower FIRSTDATADR. Overwriting the first
    // data byte with 255 later does not raise it again either.
    if (B < 255 && ADR < FIRSTDATADR) FIRSTDATADR = ADR;
    DATARY[ADR] = static_cast<uint8_t>(B);
    detail::markUsed(ADR, ADR);
    detail::writtenBits[ADR >> 6] |= uint64_t{1} << (ADR & 63);
    DATACHANGED = true;
  }
}

void READBYTE(int32_t ADR, int32_t& B) { B = READBYTE(ADR); }

int32_t READBYTE(int32_t ADR) {
  ADR = offsetAddress(ADR);
  // Outside the window the answer is 0, not the fill value, so a caller cannot tell it from a
  // stored 0.
  if (ADR < 0 || ADR > MAXRAMMEM) return 0;
  return DATARY[ADR];
}

void CLEARMEM() {
  if (!CLRMEMFLG) return;
  fillBuffer(DEFMEMDAT);
  MEMSTARTADR = NOADR;
  MEMSTOPADR = 0;
  MEMOFFSET = 0;
  FIRSTDATADR = NOADR;
  DATACHANGED = false;
  bufferHoldsChipData = false;
  setBlockFields(0);
}

namespace {
// copyBuffer and restoreBuffer match these pointers to BufferCopy::blockFields by index, so both
// rely on this one order, and the count must equal that array's 15 elements.
std::array<int32_t*, 15> blockFieldPointers() {
  return {&GTYPNR,     &APPVERSNR,  &APPCPUNR,   &APPVERSMIN, &APPBAUDRATE, &APPPAGELEN, &APPPGPRGTI, &APPERASETI,
          &PROZNUMMER, &PROZFUSEL,  &PROZFUSEH,  &PROZFUSEE,  &MAINVERSNR,  &SIGTYP,     &ADRSIGNATUR};
}
}  // namespace

BufferCopy copyBuffer() {
  BufferCopy c;
  c.usedLow = detail::usedLow;
  c.usedHigh = detail::usedHigh;
  c.filledWith = filledWith;
  // Cells outside the used range all hold filledWith, so the copy needs only that value and the
  // used part. The bits are kept as whole words: cells 100 .. 200 take words 1 .. 3.
  if (c.usedLow <= c.usedHigh) {
    c.cells.assign(DATARY + c.usedLow, DATARY + c.usedHigh + 1);
    c.writtenBits.assign(detail::writtenBits + (c.usedLow >> 6), detail::writtenBits + (c.usedHigh >> 6) + 1);
  }
  c.memStart = MEMSTARTADR;
  c.memStop = MEMSTOPADR;
  c.memOffset = MEMOFFSET;
  c.firstData = FIRSTDATADR;
  c.dataChanged = DATACHANGED;
  c.holdsChipData = bufferHoldsChipData;
  const auto fields = blockFieldPointers();
  for (std::size_t i = 0; i < fields.size(); ++i) c.blockFields[i] = *fields[i];
  c.dataInfo = DATAINFO;
  c.fileInfo = FILEINFO;
  return c;
}

void restoreBuffer(const BufferCopy& c) {
  // Every cell outside the copy's used range holds its fill value again, those inside their bytes.
  fillBuffer(static_cast<uint8_t>(c.filledWith));
  if (c.usedLow <= c.usedHigh) {
    std::memcpy(DATARY + c.usedLow, c.cells.data(), c.cells.size());
    std::memcpy(detail::writtenBits + (c.usedLow >> 6), c.writtenBits.data(), c.writtenBits.size() * sizeof(uint64_t));
  }
  // fillBuffer has just emptied the used range. Without these two lines the next clear would take
  // the restored cells for untouched ones and leave them standing.
  detail::usedLow = c.usedLow;
  detail::usedHigh = c.usedHigh;
  MEMSTARTADR = c.memStart;
  MEMSTOPADR = c.memStop;
  MEMOFFSET = c.memOffset;
  FIRSTDATADR = c.firstData;
  DATACHANGED = c.dataChanged;
  bufferHoldsChipData = c.holdsChipData;
  const auto fields = blockFieldPointers();
  for (std::size_t i = 0; i < fields.size(); ++i) *fields[i] = c.blockFields[i];
  DATAINFO = c.dataInfo;
  FILEINFO = c.fileInfo;
  // The counter is not part of the copy and only moves forward. Set back from 6 to 5, it would
  // reach 6 again with the next store, and a map computed for the earlier 6 could pass as current.
  ++detail::changes;
}

void INITMEMROUT() {
  DEFMEMDAT = 255;
  DATACHANGED = false;
  // Must come before CLEARMEM, which returns at once while the flag is false; DEFMEMDAT must be
  // set by then too, as it is the fill value.
  CLRMEMFLG = true;
  CLEARMEM();
}

void resetState() {
  // Calls the fill directly, so it works whatever CLRMEMFLG says. It leaves 0 as the fill value,
  // so the next CLEARMEM with 255 rewrites the whole buffer.
  fillBuffer(0);
  // Not NOADR as after a clear: until CLEARMEM runs, writes at addresses above 0 move neither this
  // nor FIRSTDATADR.
  MEMSTARTADR = 0;
  MEMSTOPADR = 0;
  MEMOFFSET = 0;
  FIRSTDATADR = 0;
  DATACHANGED = false;
  DEFMEMDAT = 255;
  CLRMEMFLG = true;
  bufferHoldsChipData = false;
  setBlockFields(-1);
  MAINVERSNR = 0;
  SIGTYP = 0;
  ADRSIGNATUR = 0;
  DATAINFO.clear();
  FILEINFO.clear();
}

}  // namespace vardo::MemRout
