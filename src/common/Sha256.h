// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// SHA-256 (FIPS 180-4), for the production record: the digest of an image file and of the bytes
// programmed into a chip, written as 64 lower-case hexadecimal digits as sha256sum prints them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vardo {

class Sha256 {
 public:
  Sha256();
  void add(const uint8_t* data, std::size_t size);
  void add(std::string_view bytes) { add(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()); }
  // The digest of everything added; the object is spent afterwards.
  std::array<uint8_t, 32> finish();
  // finish() as 64 lower-case hexadecimal digits.
  std::string finishHex();

 private:
  void block(const uint8_t* p);
  std::array<uint32_t, 8> h_;
  std::array<uint8_t, 64> pending_{};
  std::size_t pendingSize_ = 0;
  uint64_t totalBytes_ = 0;
};

// The digest of `bytes` as 64 lower-case hexadecimal digits.
std::string sha256Hex(std::string_view bytes);
// The digest of the regular file at `path`; nullopt when it cannot be read whole.
std::optional<std::string> sha256OfFile(const std::string& path);

}  // namespace vardo
