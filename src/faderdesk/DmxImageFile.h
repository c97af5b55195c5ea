// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The DMX image and its file: 566 entries of 32-bit signed integers, stored as one record of
// 2264 bytes, each entry little-endian in index order, no header.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vardo::UFaderPult {

// Highest entry index the desk writes and sends (channel 511).
inline constexpr int32_t ANZDMXCH = 510;
// Highest entry index of an image; entries above ANZDMXCH are kept and stored but never sent.
inline constexpr int32_t ANZDMXCH55 = 565;

using TDMXARY = std::array<int32_t, ANZDMXCH55 + 1>;

inline constexpr std::size_t kDmxImageBytes = (ANZDMXCH55 + 1) * 4;

enum class DmxImageRead {
  Loaded,      // the image holds the file's first record
  Missing,     // no such file (or no regular file in its place)
  Unreadable,  // the file could not be opened or read
  TooShort,    // fewer than 2264 bytes: no whole record
};

// The 2264 bytes of `image`.
std::string encodeDmxImage(const TDMXARY& image);
// Reads the first record of the file at `path` into `image`; `image` stays as it was unless
// the result is Loaded. Bytes after the first record are ignored.
DmxImageRead readDmxImage(const std::string& path, TDMXARY& image);
// Replaces the file at `path` with the record of `image`: false when it could not be written.
bool writeDmxImage(const std::string& path, const TDMXARY& image);

}  // namespace vardo::UFaderPult
