// SPDX-License-Identifier: GPL-3.0-or-later
#include "avr/RunCause.h"

#include "buffer/MemRout.h"
#include "protocol/progrout.h"
#include "settings/CoVarStd.h"

#include <array>
#include <cstdio>

namespace vardo::avr {
namespace {

// Puts a failed or cancelled run into words and, for a compare, reads the chip again to count the
// differing bytes. countDifferences yields a number with a flag telling whether it is complete,
// and differenceText joins both to the first difference. The sentences take their language as an
// argument and pass through say, where anything but DEUTSCH gives English. Both wordings are built
// before say picks one.
std::string say(int32_t language, const std::string& en, const std::string& de) {
  return language == CoVarStd::DEUTSCH ? de : en;
}

}  // namespace

std::string hexAddress(int32_t adr) {
  char text[16];
  // Six digits are the minimum width, so 299 becomes 0x00012B; the longest result, with eight
  // digits, still fits the 16 characters.
  std::snprintf(text, sizeof text, "0x%06X", unsigned(adr));
  return text;
}

std::string hexByte(int32_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", unsigned(value & 0xFF));
  return text;
}

DifferenceCount countDifferences(int32_t from, int32_t stop, const std::function<bool()>& keepGoing) {
  const auto equal = [](int32_t a, int32_t value) { return value == MemRout::READBYTE(a); };
  const bool blockRead = progrout::PGVERS > 43;
  DifferenceCount count;
  std::array<int32_t, 16> values{};
  // Block steps begin at a multiple of 16, so a `from` of 0x12B starts the walk at 0x120; the
  // eleven bytes before it are read but not counted.
  for (int32_t adr = blockRead ? from & ~15 : from; adr <= stop; adr += blockRead ? 16 : 1) {
    if (keepGoing && !keepGoing()) {
      count.complete = false;
      break;
    }
    const int32_t got = readChipStep(adr, values, equal);
    if (got == 0) {
      count.complete = false;
      break;
    }
    // The last block can run past `stop`: with a stop of 0x135 the block at 0x130 adds at most 6
    // bytes.
    for (int32_t i = 0; i < got && adr + i <= stop; ++i) {
      if (adr + i >= from && !equal(adr + i, values[size_t(i)])) ++count.bytes;
    }
  }
  return count;
}

std::string differenceText(const ChipDifference& d, DifferenceCount count, int32_t language) {
  // A first difference is already known here, so the count is raised to at least 1 even when the
  // recount found none or broke off at once.
  const int64_t bytes = count.bytes < 1 ? 1 : count.bytes;
  const std::string n = std::to_string(bytes);
  // A negative read is worded as nothing, since hexByte would mask -1 to 0xFF and make it look
  // like an erased cell.
  const std::string read = d.read < 0 ? say(language, "nothing", "nichts") : hexByte(d.read);
  const std::string differ =
      count.complete ? say(language, bytes == 1 ? n + " byte differs" : n + " bytes differ",
                           bytes == 1 ? n + " Byte verschieden" : n + " Bytes verschieden")
                     : say(language, "at least " + n + " bytes differ", "mindestens " + n + " Bytes verschieden");
  return say(language,
             "first difference at " + hexAddress(d.adr) + ": expected " + hexByte(d.expected) + ", read " + read +
                 "; " + differ,
             "erster Unterschied bei " + hexAddress(d.adr) + ": erwartet " + hexByte(d.expected) + ", gelesen " +
                 read + "; " + differ);
}

std::string lostText(bool page, int32_t adr, int32_t language) {
  return say(language, "no answer from the programmer (lost at " + std::string(page ? "page " : "address ") + hexAddress(adr) + ")",
             "keine Antwort vom Programmer (verloren bei " + std::string(page ? "Seite " : "Adresse ") + hexAddress(adr) +
                 ")");
}

std::string readBackText(int32_t adr, int32_t got, int32_t expected, int32_t language) {
  return say(language,
             "the chip read back " + hexByte(got) + " at " + hexAddress(adr) + " instead of " + hexByte(expected),
             "der Chip gab bei " + hexAddress(adr) + " " + hexByte(got) + " statt " + hexByte(expected) + " zurueck");
}

std::string cancelledText(bool verifying, int32_t adr, int32_t language) {
  // Tested before `verifying`, so a cancel at -1 names neither a phase nor an address.
  if (adr < 0) return say(language, "cancelled by the user", "vom Benutzer abgebrochen");
  return verifying ? say(language, "cancelled by the user while checking, at " + hexAddress(adr),
                         "vom Benutzer abgebrochen beim Prüfen, bei " + hexAddress(adr))
                   : say(language, "cancelled by the user while programming, at " + hexAddress(adr),
                         "vom Benutzer abgebrochen beim Programmieren, bei " + hexAddress(adr));
}

}  // namespace vardo::avr
