// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/FileFilters.h"

#include "formats/RWFiles.h"

#include <array>

namespace vardo::RWFiles {
namespace {

// Builds the filter strings of the file dialogs from one table of constants. Every string goes
// through text(), which asks for the language at each call. The entry from imageFileFilterFor()
// therefore equals its part of the imageFileFilters() list character for character, as long as the
// language stays the same between the two calls.
struct Filter {
  const char* german;
  const char* english;
  const char* patterns;
};

// Upper-case patterns too: a file dialog of the desktop may compare letter case.
constexpr Filter kIntel{"Intel-HEX-Dateien", "Intel HEX files", "*.hex *.HEX *.ihx *.ihex"};
constexpr Filter kMotorola{"Motorola-S-Record-Dateien", "Motorola S-record files",
                           "*.s19 *.s28 *.s37 *.srec *.mot *.S19 *.S28 *.S37 *.SREC *.MOT"};
constexpr Filter kTektronix{"Tektronix-Dateien", "Tektronix files", "*.tek *.hex *.TEK *.HEX"};
constexpr Filter kBinary{"Binaerdateien", "Binary files", "*.bin *.BIN"};
constexpr Filter kHexDump{"HEX-Dump-Dateien", "Hex dump files", "*.txt *.dmp *.TXT *.DMP"};
constexpr Filter kAll{"Alle Dateien", "All files", "*"};
constexpr std::array<const Filter*, 6> kImageFilters{&kIntel, &kMotorola, &kTektronix, &kBinary, &kHexDump, &kAll};

// With kBinary and English messages the result is "Binary files (*.bin *.BIN)".
std::string text(const Filter& f) {
  return std::string(englishMessages() ? f.english : f.german) + " (" + f.patterns + ")";
}

}  // namespace

std::string imageFileFilters() {
  std::string out;
  // The separator goes in front of each entry but the first, so the list neither starts nor ends
  // with ";;".
  for (const Filter* f : kImageFilters) out += (out.empty() ? "" : ";;") + text(*f);
  return out;
}

std::string imageFileFilterFor(int32_t format) {
  switch (format) {
    case BINFILE: return text(kBinary);
    case HEXFILE: return text(kHexDump);
    case INTSTHEX:
    case INTEXHEX: return text(kIntel);
    case TEKTHEX:
    case TEKTEXHEX: return text(kTektronix);
    case MOTS1:
    case MOTS2:
    case MOTS3: return text(kMotorola);
    default: return text(kAll);
  }
}

std::string firmwareFileFilters() {
  // A narrower filter than kIntel, without the *.ihx and *.ihex patterns.
  const Filter hex{"HEX-Dateien", "HEX files", "*.HEX *.hex"};
  return text(hex) + ";;" + text(kAll);
}

}  // namespace vardo::RWFiles
