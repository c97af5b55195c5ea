// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/Translate.h"

#include <algorithm>

#include "settings/CoVarStd.h"

namespace vardo {

// Looks up German texts and control names in caller-supplied tables by linear search, so the first
// match wins when a key occurs twice. The message functions differ only in what an unmatched text
// becomes: itself, or TEXTMISSING. Overloads without a language read CoVarStd::LANGUAGE on each
// call, so a language switch affects the next lookup.
std::optional<std::string> findEnglish(TextTable table, const std::string& german) {
  auto it = std::find_if(table.begin(), table.end(), [&](const TextPair& p) { return german == p.german; });
  if (it == table.end()) return std::nullopt;
  return std::string(it->english);
}

std::string translateOrKeep(TextTable table, const std::string& text, int32_t language) {
  if (language != CoVarStd::ENGLISH) return text;
  return findEnglish(table, text).value_or(text);
}

std::string translateOrMissing(TextTable table, const std::string& text, int32_t language) {
  if (language == CoVarStd::DEUTSCH) return text;
  // A missing pair shows up as TEXTMISSING here, whereas translateOrKeep would let the German text
  // through.
  if (language == CoVarStd::ENGLISH) return findEnglish(table, text).value_or(TEXTMISSING);
  return TEXTMISSING;
}

std::string translateOrKeep(TextTable table, const std::string& text) {
  return translateOrKeep(table, text, CoVarStd::LANGUAGE);
}

std::string translateOrMissing(TextTable table, const std::string& text) {
  return translateOrMissing(table, text, CoVarStd::LANGUAGE);
}

std::optional<std::string> captionFor(const CaptionRow& row, int32_t language) {
  if (language == CoVarStd::DEUTSCH) return std::string(row.german);
  if (language == CoVarStd::ENGLISH) return std::string(row.english);
  return std::nullopt;
}

// An unknown control and an unsupported language both give nullopt, so the caller cannot tell them
// apart.
std::optional<std::string> findCaption(CaptionTable table, const std::string& control, int32_t language) {
  auto it = std::find_if(table.begin(), table.end(), [&](const CaptionRow& r) { return control == r.control; });
  if (it == table.end()) return std::nullopt;
  return captionFor(*it, language);
}

}  // namespace vardo
