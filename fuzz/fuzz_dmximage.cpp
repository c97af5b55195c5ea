// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the DMX image file. A file of at least 2264 bytes loads as its first record, byte
// for byte; a shorter one leaves the image as it was; a loaded image is written and read back the same.
#include "FuzzSupport.h"
#include "faderdesk/DmxImageFile.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace vardo;
  using namespace vardo::UFaderPult;
  const std::string path = fuzz::writeScratch("StdDmxAry02.dat", data, size);
  TDMXARY image;
  image.fill(7);
  const DmxImageRead read = readDmxImage(path, image);
  if (size < kDmxImageBytes) {
    fuzz::check(read == DmxImageRead::TooShort, "a short file did not read as too short");
    for (int32_t v : image) fuzz::check(v == 7, "a short file changed the image");
    return 0;
  }
  fuzz::check(read == DmxImageRead::Loaded, "a whole record did not load");
  fuzz::check(std::memcmp(encodeDmxImage(image).data(), data, kDmxImageBytes) == 0, "the image differs from the file");
  fuzz::check(writeDmxImage(path, image), "the image could not be written");
  TDMXARY back{};
  fuzz::check(readDmxImage(path, back) == DmxImageRead::Loaded && back == image, "the written image reads back otherwise");
  return 0;
}
