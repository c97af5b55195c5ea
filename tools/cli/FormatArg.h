// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The image file formats as vardo-cli names them: a name (bin, hexdump, intel, intel-ext, tek,
// tek-ext, s1, s2, s3) or the format code 0 .. 8.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vardo::cli {

// Index = format code (BINFILE .. MOTS3).
inline constexpr std::array<std::string_view, 9> kFormatNames{"bin", "hexdump", "intel", "intel-ext", "tek",
                                                              "tek-ext", "s1", "s2", "s3"};

// "bin hexdump intel intel-ext tek tek-ext s1 s2 s3 or 0..8", for usage lines.
inline constexpr std::string_view kFormatChoices = "bin|hexdump|intel|intel-ext|tek|tek-ext|s1|s2|s3|0..8";

// The format code for a name or a code; nullopt for anything else.
inline std::optional<int32_t> parseFormatArg(std::string_view arg) {
  for (std::size_t i = 0; i < kFormatNames.size(); ++i) {
    if (arg == kFormatNames[i]) return static_cast<int32_t>(i);
  }
  if (arg.size() == 1 && arg[0] >= '0' && arg[0] <= '8') return arg[0] - '0';
  return std::nullopt;
}

}  // namespace vardo::cli
