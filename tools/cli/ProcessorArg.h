// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// --processor of the programmer commands: a code of the catalogue (25) or a catalogue name in any
// letter case, with or without blanks ("ATMEGA 328", "atmega328", "ATmega48" for code 20).
#include <cstdint>
#include <optional>
#include <string>

namespace vardo::cli {

// The catalogue code for `text`; nullopt for a code or name the catalogue does not know.
std::optional<int32_t> parseProcessorArg(const std::string& text);

// "--processor X is not a processor of the catalogue (vardo-cli processors lists them)", in the
// command line's language.
std::string unknownProcessorText(const std::string& text);

// Empty when `code` (from --processor) agrees with the processor the loaded image's information
// block names, or the image names none, or `force` is set; else the refusal: the processor decides
// the flash size and the page size, and a wrong one writes the image in the wrong places.
std::string processorContradiction(int32_t code, bool force);

}  // namespace vardo::cli
