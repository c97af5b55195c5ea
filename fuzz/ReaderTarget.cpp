// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReaderTarget.h"

#include "FuzzSupport.h"
#include "buffer/MemRout.h"
#include "formats/BinFile.h"
#include "formats/HexDump.h"
#include "formats/IntelHex.h"
#include "formats/Motorola.h"
#include "formats/RWFiles.h"
#include "formats/Tektronix.h"
#include "settings/CoVarStd.h"

#include <iterator>
#include <vector>

namespace vardo::fuzz {
namespace {

using MemRout::MEMSTARTADR;
using MemRout::MEMSTOPADR;

std::string saveS1(const std::string& f) { return RWFiles::SAVEMOTOROLA(f, 1); }
std::string saveS2(const std::string& f) { return RWFiles::SAVEMOTOROLA(f, 2); }
std::string saveS3(const std::string& f) { return RWFiles::SAVEMOTOROLA(f, 3); }

struct RoundTrip {
  std::string (*save)(const std::string&);
  ImageReader load;
  int32_t limit;  // highest address the format can hold
  bool atZero;    // the format does not keep the start address
};

constexpr RoundTrip kRoundTrips[] = {
    {RWFiles::SAVEINTELHEX, RWFiles::LOADINTELHEX, MemRout::MAXRAMMEM, false},
    {saveS1, RWFiles::LOADMOTOROLA, 0xFFFF, false},
    {saveS2, RWFiles::LOADMOTOROLA, MemRout::MAXRAMMEM, false},
    {saveS3, RWFiles::LOADMOTOROLA, MemRout::MAXRAMMEM, false},
    {RWFiles::SAVETEKTRONICS, RWFiles::LOADTEKTRONICS, 0xFFFF, false},
    {RWFiles::SAVEEXTTEKTRONICS, RWFiles::LOADTEKTRONICSEXT, 0xFFFF, false},
    {RWFiles::SAVEHEXDUMP, RWFiles::LOADHEXDUMP, MemRout::MAXRAMMEM, false},
    {RWFiles::SAVEBINFILE, RWFiles::LOADBINFILE, MemRout::MAXRAMMEM, true},
};

// An image of up to 4 KiB can lie across any record, line or 64 KiB segment boundary of the writers;
// round trips of larger images only repeat those cases and cut the executions per second to a third.
constexpr int32_t kLargestRoundTrip = 1 << 12;

std::vector<uint8_t> imageBytes() {
  std::vector<uint8_t> out(static_cast<std::size_t>(MEMSTOPADR - MEMSTARTADR + 1));
  MemRout::READBYTES(MEMSTARTADR, out.data(), static_cast<int32_t>(out.size()));
  return out;
}

}  // namespace

int loadAndRoundTrip(ImageReader reader, const uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    MemRout::INITMEMROUT();
    CoVarStd::LANGUAGE = CoVarStd::ENGLISH;
    return true;
  }();
  (void)ready;
  const std::string in = writeScratch("in", data, size);
  const std::string result = reader(in);
  const bool empty = MEMSTARTADR > MEMSTOPADR;
  if (!result.empty()) {
    check(empty, "a failed load left bytes in the buffer");
    return 0;
  }
  if (empty) return 0;
  check(MEMSTARTADR >= 0 && MEMSTOPADR <= MemRout::MAXRAMMEM, "a load succeeded with bytes outside the buffer");
  if (MEMSTOPADR - MEMSTARTADR >= kLargestRoundTrip) return 0;
  const int32_t start = MEMSTARTADR;
  const int32_t stop = MEMSTOPADR;
  const std::vector<uint8_t> image = imageBytes();
  // One format per input keeps the target fast; which one follows from the image, so that the
  // fuzzer's inputs spread over all of them.
  const std::size_t n = std::size(kRoundTrips);
  std::size_t pick = (static_cast<uint32_t>(start) ^ static_cast<uint32_t>(stop) ^ size) % n;
  while (stop > kRoundTrips[pick].limit) pick = (pick + 1) % n;  // Intel HEX holds every range
  const RoundTrip& r = kRoundTrips[pick];
  const std::string out = scratchFolder() + "out";
  check(r.save(out).empty(), "a writer refused an image it can hold");
  check(r.load(out).empty(), "a reader refused what its writer wrote");
  check(MEMSTARTADR == (r.atZero ? 0 : start), "the image came back at another start address");
  check(MEMSTOPADR == MEMSTARTADR + (stop - start), "the image came back with another length");
  check(imageBytes() == image, "the image came back with other bytes");
  return 0;
}

}  // namespace vardo::fuzz
