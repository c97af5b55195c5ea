// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Why a compare or a programming run failed, in words: the first difference and how many bytes
// differ, or where the programmer stopped answering. The dialogs show it as a second line under
// their result line; vardo-cli prints it after that line. Texts take the language they are for,
// since vardo-cli speaks the language of its command line, not the settings'.
#include "avr/ChipWalk.h"

#include <cstdint>
#include <functional>
#include <string>

namespace vardo::avr {

// "0x00012B" and "0x7F".
std::string hexAddress(int32_t adr);
std::string hexByte(int32_t value);

// How many bytes of the chip differ from the buffer; `complete` false when the count stopped
// early (a read without answer, a cancel), so that it is a lower bound.
struct DifferenceCount {
  int64_t bytes = 0;
  bool complete = true;
};

// Reads the chip again from the step holding `from` up to `stop` and counts the bytes that differ
// from the buffer, with the link open and the target in programming mode. `keepGoing` is asked
// before each step (it may let events through); false ends the count as incomplete.
DifferenceCount countDifferences(int32_t from, int32_t stop, const std::function<bool()>& keepGoing);

// "first difference at 0x000000: expected 0x7F, read 0xFF; 50 bytes differ".
std::string differenceText(const ChipDifference& d, DifferenceCount count, int32_t language);
// "no answer from the programmer (lost at page 0x000100)"; `page` false: "at address".
std::string lostText(bool page, int32_t adr, int32_t language);
// A byte-wise write that read back another value.
std::string readBackText(int32_t adr, int32_t got, int32_t expected, int32_t language);
// A run ended by the user's cancel, at `adr` (-1: before the chip was touched).
std::string cancelledText(bool verifying, int32_t adr, int32_t language);

}  // namespace vardo::avr
