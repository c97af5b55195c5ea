// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The translation scheme of the bilingual windows. German is the language the texts are written
// in; a window's messages pass through its LKORR with its own table of German/English pairs, and
// its SETLANGUAGE assigns the captions of a caption table.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vardo {

// One message: the German text as the code writes it and its English text.
struct TextPair {
  const char* german;
  const char* english;
};
using TextTable = std::span<const TextPair>;

// One fixed caption of a window: the control's name and its German and English captions.
struct CaptionRow {
  const char* control;
  const char* german;
  const char* english;
};
using CaptionTable = std::span<const CaptionRow>;

// What the second kind of LKORR gives for a text it cannot translate.
inline constexpr const char* TEXTMISSING = "Text missing";

// The English text of `german` in `table` (exact, case-sensitive), or nullopt.
std::optional<std::string> findEnglish(TextTable table, const std::string& german);

// LKORR of the main window and of TFFlashSave: the English text when `language` is 2 and the text
// is in the table; the input unchanged otherwise.
std::string translateOrKeep(TextTable table, const std::string& text, int32_t language);
// LKORR of TProgAvr and TFProgOverDMX: the input for language 1; the English text for language 2;
// "Text missing" for an English text not in the table and for every other language.
std::string translateOrMissing(TextTable table, const std::string& text, int32_t language);
// The same with CoVarStd::LANGUAGE.
std::string translateOrKeep(TextTable table, const std::string& text);
std::string translateOrMissing(TextTable table, const std::string& text);

// The caption of `row` for language 1 or 2; nullopt for any other language (SETLANGUAGE then
// changes nothing).
std::optional<std::string> captionFor(const CaptionRow& row, int32_t language);
// The caption of `control` in `table` for `language`; nullopt when the control has no row or the
// language is neither 1 nor 2.
std::optional<std::string> findCaption(CaptionTable table, const std::string& control, int32_t language);

}  // namespace vardo
