// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one language rule of vardo-cli: --lang de|en on any command (main() takes it out of the
// arguments), English when absent; the settings file's language is never used for the messages.
#include "settings/CoVarStd.h"
#include "settings/FolderWarning.h"

#include <cstdint>
#include <string>

namespace vardo::cli {

namespace detail {
inline int32_t commandLineLanguage = CoVarStd::ENGLISH;
}  // namespace detail

inline int32_t cliLanguage() { return detail::commandLineLanguage; }

// Also the language of the warnings about the program folder, which the settings file's
// language would choose otherwise.
inline void setCliLanguage(int32_t language) {
  detail::commandLineLanguage = language;
  CoTypVar::setWarningLanguage(language);
}

// `en` or `de`, in the language of the command line.
inline std::string say(const std::string& en, const std::string& de) {
  return detail::commandLineLanguage == CoVarStd::DEUTSCH ? de : en;
}

}  // namespace vardo::cli
