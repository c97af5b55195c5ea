// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Colours that window state gives its labels (font and background). A view turns them into
// palette colours; `isDefault` means "whatever the theme gives this control".
#include <cstdint>

namespace vardo {

struct Colour {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  bool isDefault = true;

  static constexpr Colour rgb(uint8_t red, uint8_t green, uint8_t blue) {
    return Colour{red, green, blue, false};
  }
  friend constexpr bool operator==(const Colour&, const Colour&) = default;
};

namespace colours {
inline constexpr Colour Default{};
inline constexpr Colour Black = Colour::rgb(0, 0, 0);
inline constexpr Colour White = Colour::rgb(255, 255, 255);
inline constexpr Colour Red = Colour::rgb(255, 0, 0);
inline constexpr Colour Green = Colour::rgb(0, 128, 0);
}  // namespace colours

}  // namespace vardo
