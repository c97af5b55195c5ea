// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The message table beside the programming dialog, and the composed texts of its refusals.
#include <cstdint>
#include <string>

namespace vardo::Prog {

// Translation of the programming dialog's status texts. The result starts as "Text missing": for
// German (1) it is the text itself, for English (2) the English text of the matching pair; an
// English lookup of a text outside the table, and any other language, give "Text missing".
std::string LKORR(const std::string& text);

// Lines of runs refused before they touch the chip (composed, so they test LANGUAGE directly).
// The image reaches beyond the chip: names both sizes.
std::string imageTooLargeText(int32_t imageBytes, int32_t chipBytes, const std::string& chipName);
// The processor code has no catalogue entry.
std::string unknownProcessorText(int32_t code);
// The image holds nothing but 0xFF bytes.
std::string onlyErasedBytesText();

// What stands for the image while the buffer holds a copy read back from a chip (file-name rows).
std::string chipDataText();
// The programming dialog's question before the image file replaces such a copy.
std::string reloadOverChipDataQuestion(const std::string& fileName);

}  // namespace vardo::Prog
