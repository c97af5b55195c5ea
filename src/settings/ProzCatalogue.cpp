// SPDX-License-Identifier: GPL-3.0-or-later
// The processor catalogue: one table, looked up by code.
#include <algorithm>

#include "settings/CoTypVar.h"

namespace vardo::CoTypVar {
namespace {

// The code is the search key and must stay unique, because findProz() stops at the first match and
// would never reach a second row with the same code. Codes have gaps, so a code is not an index
// into the table. The generic rows halve in size with each step: code 238 has 67108864 bytes, and
// code 250, twelve steps on, has 67108864 / 4096 = 16384.
constexpr ProzRow kCatalogue[] = {
    {0, "AT89S8252", "AT 89S 8252", 8192, 64, false},
    {1, "AT90S1200", "AT 90S 1200", 1024, 64, false},
    {2, "AT90S2313", "AT 90S 2313", 2048, 64, false},
    {3, "AT90S2323", "AT 90S 2323", 2048, 64, false},
    {4, "AT90S4414", "AT 90S 4414", 4096, 64, false},
    {5, "AT90S8515", "AT 90S 8515", 8192, 64, false},
    {6, "AT90S4433", "AT 90S 4433", 4096, 64, false},
    {7, "AT90S8535", "AT 90S 8535", 8192, 64, false},
    {20, "ATMEGA8", "ATMEGA 8", 8192, 64, false},
    {21, "ATMEGA16", "ATMEGA 16", 16384, 128, false},
    {22, "ATMEGA8515", "ATMEGA 8515", 8192, 64, false},
    {23, "ATMEGA32", "ATMEGA 32", 32768, 128, false},
    {24, "ATMEGA64", "ATMEGA 64", 65536, 256, true},
    {25, "ATMEGA128", "ATMEGA 128", 131072, 256, true},
    {26, "ATMEGA103", "ATMEGA 103", 16384, 64, false},
    {27, "ATMEGA161", "ATMEGA 161", 16384, 128, false},
    {28, "ATMEGA323", "ATMEGA 323", 32768, 128, false},
    {29, "AT90PWM3", "AT90PWM3", 8192, 64, true},
    {30, "AT90PWM316", "AT90PWM316", 16384, 128, true},
    {31, "ATMEGA164", "ATMEGA 164", 16384, 128, true},
    {32, "ATMEGA324", "ATMEGA 324", 32768, 128, true},
    {33, "AT90CAN128", "AT90CAN128", 131072, 256, true},
    {34, "ATMEGA328", "ATMEGA 328", 32768, 64, true},
    {35, "ATMEGA168", "ATMEGA 168", 16384, 64, true},
    {36, "ATMEGA88", "ATMEGA 88", 8192, 64, true},
    {40, "TINY2313", "Tiny2313", 2048, 32, false},
    {50, "ATINY13", "ATtiny13", 1024, 32, false},
    {51, "ATINY45", "ATtiny45", 4096, 64, false},
    {52, "ATINY25", "ATtiny25", 2048, 32, false},
    {53, "ATINY44", "ATtiny44", 4096, 64, false},
    {54, "ATINY24", "ATtiny24", 2048, 32, false},
    {238, "CPU_GEN_64MB", "Generic CPU 64MB", 67108864, 64, false},
    {239, "CPU_GEN_32MB", "Generic CPU 32MB", 33554432, 64, false},
    {240, "CPU_GEN_16MB", "Generic CPU 16MB", 16777216, 64, false},
    {241, "CPU_GEN_8MB", "Generic CPU 8MB", 8388608, 64, false},
    {242, "CPU_GEN_4MB", "Generic CPU 4MB", 4194304, 64, false},
    {243, "CPU_GEN_2MB", "Generic CPU 2MB", 2097152, 64, false},
    {244, "CPU_GEN_1MB", "Generic CPU 1MB", 1048576, 64, false},
    {245, "CPU_GEN_512KB", "Generic CPU 512KB", 524288, 64, false},
    {246, "CPU_GEN_256KB", "Generic CPU 256KB", 262144, 64, false},
    {247, "CPU_GEN_128KB", "Generic CPU 128KB", 131072, 64, false},
    {248, "CPU_GEN_64KB", "Generic CPU 64KB", 65536, 64, false},
    {249, "CPU_GEN_32KB", "Generic CPU 32KB", 32768, 64, false},
    {250, "CPU_GEN_16KB", "Generic CPU 16KB", 16384, 64, false},
};

// Page size of a code without an entry.
constexpr int32_t kDefaultPage = 64;

}  // namespace

// A view of the static table, not a copy: it stays valid for the whole run and lists the rows in
// table order.
std::span<const ProzRow> prozCatalogue() { return kCatalogue; }

// Searches the rows from the top and gives nullptr for a code without an entry, such as 8. The
// pointer leads into the static table, so it may be kept and must not be freed. The getters below
// each turn the nullptr into a default of their own.
const ProzRow* findProz(int32_t pt) {
  auto it = std::find_if(std::begin(kCatalogue), std::end(kCatalogue),
                         [pt](const ProzRow& r) { return r.code == pt; });
  return it == std::end(kCatalogue) ? nullptr : &*it;
}

std::string GETPROZNAME(int32_t pt) {
  const ProzRow* row = findProz(pt);
  return row ? row->name : std::string();
}

// No row has size 0, so 0 tells the caller that the code is unknown: 34 gives 32768, 99 gives 0.
int32_t GETPROZSIZEINBYTE(int32_t pt) {
  const ProzRow* row = findProz(pt);
  return row ? row->sizeInByte : 0;
}

// An unknown code gets 64, which many rows hold too, so this result cannot show whether the code
// exists; findProz() can. Code 25 gives 256, code 40 gives 32, code 99 gives 64.
int32_t GETPROZPAGEBYTE(int32_t pt) {
  const ProzRow* row = findProz(pt);
  return row ? row->pageByte : kDefaultPage;
}

bool GETPROZEXFUSE(int32_t pt) {
  const ProzRow* row = findProz(pt);
  // The null test comes first, so an unknown code gives false just like a listed row without the
  // flag: 24 is true, 23 and 99 are false.
  return row && row->exFuse;
}

}  // namespace vardo::CoTypVar
