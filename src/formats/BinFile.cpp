#include "formats/BinFile.h"

#include "buffer/MemRout.h"
#include "formats/RWFiles.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>

namespace vardo::RWFiles {
namespace {

// Bytes are loaded while the next address is below this one: one less than the buffer holds.
constexpr int64_t kBinLimit = 0xFFFFFF;
constexpr std::size_t kChunk = 1 << 16;

}  // namespace

std::string LOADBINFILE(const std::string& fileName) {
  std::FILE* f = openForReading(fileName);
  if (!f) return resetErrorMessage(fileName);
  MemRout::CLEARMEM();
  std::array<unsigned char, kChunk> chunk;
  int64_t adr = 0;
  while (adr < kBinLimit) {
    const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), f);
    const int64_t take = std::min<int64_t>(static_cast<int64_t>(n), kBinLimit - adr);
    MemRout::WRITEBYTES(static_cast<int32_t>(adr), chunk.data(), static_cast<int32_t>(take));
    adr += take;
    if (n < chunk.size()) break;
  }
  // A platform read failure ends the load with a message instead of aborting the program.
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) {
    MemRout::CLEARMEM();
    return "File read error";
  }
  return {};
}

std::string SAVEBINFILE(const std::string& fileName) {
  if (MemRout::MEMSTARTADR > MemRout::MEMSTOPADR) return "No data in memory";
  std::FILE* f = createForWriting(fileName);
  if (!f) return "Disk not ready";
  std::array<unsigned char, kChunk> chunk;
  const int64_t stop = MemRout::MEMSTOPADR;
  for (int64_t adr = MemRout::MEMSTARTADR; adr <= stop && !std::ferror(f);) {
    const auto n = static_cast<std::size_t>(std::min<int64_t>(static_cast<int64_t>(chunk.size()), stop - adr + 1));
    MemRout::READBYTES(static_cast<int32_t>(adr), chunk.data(), static_cast<int32_t>(n));
    adr += static_cast<int64_t>(n);
    if (std::fwrite(chunk.data(), 1, n, f) != n) break;
  }
  // A platform write failure ends the save with a message; the old file stays as it was.
  if (!finishWriting(f)) return writeErrorMessage();
  return {};
}

}  // namespace vardo::RWFiles
