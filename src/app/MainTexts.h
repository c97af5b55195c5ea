// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window's two text tables: the captions that TFMain.SETLANGUAGE assigns and the messages
// that TFMain.LKORR translates.
#include <cstdint>
#include <optional>
#include <string>

#include "settings/Translate.h"

namespace vardo::TFMainTexts {

// Menu entries and panel row labels with their German and English captions. The sixteen slot
// entries "AVRDatenfrTaste<n>bertragen" are listed one by one.
CaptionTable captions();
// The main window's messages (German text as written in the code, English text).
TextTable messages();

// TFMain.LKORR: the English text for LANGUAGE 2 when the text is in the table; the input
// unchanged otherwise (other texts, LANGUAGE 1 or any other value).
std::string mainLKORR(const std::string& text);
// Questions of the main window, composed in the current language.
// Before the Quick-Prog list is emptied.
std::string quickListDeleteQuestion();
// Before a file dialog's choice replaces an existing file.
std::string replaceFileQuestion(const std::string& path);
// Before the program ends while the buffer holds a copy read from a chip that was not saved.
std::string quitWithChipDataQuestion();
// The slot directory could not be read.
std::string fileListErrorText();

// The caption TFMain.SETLANGUAGE(language) gives `control`; nullopt when the control keeps the
// caption of the window definition or when `language` is neither 1 nor 2.
std::optional<std::string> mainCaption(const std::string& control, int32_t language);

}  // namespace vardo::TFMainTexts
