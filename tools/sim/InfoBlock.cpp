// SPDX-License-Identifier: GPL-3.0-or-later
#include "InfoBlock.h"

namespace vardo::sim {

namespace {

// One past the last byte that is not erased flash: the end of the image.
size_t imageEnd(const std::vector<uint8_t>& bytes) {
  size_t end = bytes.size();
  while (end > 0 && bytes[end - 1] == 0xFF) --end;
  return end;
}

}  // namespace

std::optional<int> imageMainVersion(const std::vector<uint8_t>& bytes) {
  const size_t end = imageEnd(bytes);
  std::optional<int> version;
  // Version 6 and 7 blocks: 0xA5 0x55 0x06/0x07, the version at P+3. The scan starts one byte
  // into the image, as the program's does.
  for (size_t p = 1; p + 3 < end; ++p) {
    if (bytes[p] == 0xA5 && bytes[p + 1] == 0x55 && bytes[p + 2] >= 5 && bytes[p + 2] <= 7) {
      if (bytes[p + 2] != 5) version = bytes[p + 3];
      break;
    }
  }
  // The main version marker 0xA5 0xAA 0x56 wins: the version at R+6.
  for (size_t r = 1; r + 6 < end; ++r) {
    if (bytes[r] == 0xA5 && bytes[r + 1] == 0xAA && bytes[r + 2] == 0x56) {
      version = bytes[r + 6];
      break;
    }
  }
  return version;
}

}  // namespace vardo::sim
