// SPDX-License-Identifier: GPL-3.0-or-later
#include "faderdesk/DmxImageFile.h"

#include "settings/FileWrite.h"

#include <fstream>

namespace vardo::UFaderPult {

// Converts the image to and from its byte record and reads or replaces the file holding it. Shifts
// set the byte order, so the record does not depend on the host; encoder and reader must change
// together.
std::string encodeDmxImage(const TDMXARY& image) {
  std::string bytes;
  bytes.reserve(kDmxImageBytes);
  for (int32_t v : image) {
    // Unsigned, so negative entries keep their bit pattern: -2 is stored as FE FF FF FF.
    const auto u = static_cast<uint32_t>(v);
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>((u >> shift) & 0xFF));
  }
  return bytes;
}

DmxImageRead readDmxImage(const std::string& path, TDMXARY& image) {
  // Only a regular file: a FIFO or device in its place must not block the desk.
  if (!CoTypVar::isReadableFile(path)) return DmxImageRead::Missing;
  std::ifstream in(path, std::ios::binary);
  if (!in) return DmxImageRead::Unreadable;
  std::string bytes(kDmxImageBytes, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  const auto got = static_cast<std::size_t>(in.gcount());
  // Only bad() tells a read error from a plain end of file. The image is still untouched here.
  if (got < kDmxImageBytes) return in.bad() ? DmxImageRead::Unreadable : DmxImageRead::TooShort;
  for (std::size_t i = 0; i < image.size(); ++i) {
    uint32_t u = 0;
    for (int b = 3; b >= 0; --b) u = (u << 8) | static_cast<uint8_t>(bytes[i * 4 + b]);
    image[i] = static_cast<int32_t>(u);
  }
  return DmxImageRead::Loaded;
}

bool writeDmxImage(const std::string& path, const TDMXARY& image) {
  return CoTypVar::replaceFile(path, encodeDmxImage(image));
}

}  // namespace vardo::UFaderPult
