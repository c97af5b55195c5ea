// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The body of every image-reader target: the input becomes a file, the reader loads it, and
//  - a fault leaves an empty buffer, a success an image range inside the buffer;
//  - an image of up to 4 KiB, saved in a format that can hold its range (each input picks one),
//    loads back with the same bytes at the same addresses (binary: at address 0).
#include <cstddef>
#include <cstdint>
#include <string>

namespace vardo::fuzz {

using ImageReader = std::string (*)(const std::string& fileName);

int loadAndRoundTrip(ImageReader reader, const uint8_t* data, std::size_t size);

}  // namespace vardo::fuzz
