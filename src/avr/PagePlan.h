// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which flash pages a programming run sends. After a chip erase every cell holds 0xFF, so a page
// whose bytes are all 0xFF need not be loaded or written: every page load names its own address,
// so the pages sent need not follow each other. A run without erase sends every page of the span.
// The programming loop, its verify, the dialog's page count and vardo-cli's plan all ask here.
#include <cstdint>
#include <vector>

namespace vardo::avr {

struct PagePlan {
  int32_t start = 0;      // first address the page-wise loop loads (a multiple of 256)
  int32_t stop = -1;      // last address of the image on the chip
  int32_t pageBytes = 1;  // the chip's page size (1 when the catalogue names none)
  // One entry per page from the page of `start` to the page of `stop`: true when it is sent.
  std::vector<bool> send;

  int32_t pages() const { return int32_t(send.size()); }
  int32_t pagesToSend() const;
  // Whether the page holding `adr` is sent; false for an address outside the span.
  bool sends(int32_t adr) const;
  // The first address at or after `adr` whose page is sent; past `stop` when none is left.
  int32_t nextSent(int32_t adr) const;
};

// Whether bytes lo .. hi of the image buffer all hold 0xFF.
bool allErased(int32_t lo, int32_t hi);

// The pages of [start, stop] of a chip with pages of `pageBytes` bytes: with `erased` (the run
// erases the chip first) only those holding a byte other than 0xFF in what the loop loads (its
// 8-byte loads may reach up to 7 bytes past `stop`), otherwise every one.
PagePlan choosePages(int32_t start, int32_t stop, int32_t pageBytes, bool erased);

// The span the page-wise families program for processor `code` from the image buffer as it
// stands: from FIRSTDATADR rounded down to a multiple of 256 to the image's end (at most the
// chip's last address), with the catalogue's page size.
PagePlan programPages(int32_t code, bool erased);

}  // namespace vardo::avr
