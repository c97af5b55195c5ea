// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The programmer's own bootloader and the application area it manages: presence, page size,
// write pointer, erase, the word stream, page programming and the start of the application.
#include "AvrTarget.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace vardo::sim {

class ProgBootloader {
 public:
  // 128 words of two bytes per page: the page size answer is 128 / 16 = 8.
  static constexpr int kPageBytes = 256;
  // Application area below the bootloader section (an ATmega128 with an 8 KiB bootloader).
  static constexpr int kAppBytes = 0x1E000;

  explicit ProgBootloader(int builtInVersion);

  // One byte while the bootloader runs. `started` is set when the application starts.
  Step byte(uint8_t b, bool& started);
  void enter();

  // The firmware version the application reports: the built-in one until an image was received,
  // then the version named by that image's information block (the previous one if it names none).
  int applicationVersion() const { return version_; }
  bool applicationValid() const;
  // The received application image; empty while the built-in firmware runs.
  const std::vector<uint8_t>& application() const { return app_; }
  // State files restore these.
  void restore(std::vector<uint8_t> app, int version);

 private:
  std::vector<uint8_t> app_;
  int version_;
  std::vector<uint8_t> page_;
  int pageFill_ = 0;
  uint32_t writeAddress_ = 0;
  int prefix_ = -1;
};

}  // namespace vardo::sim
