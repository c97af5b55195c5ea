// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The language setting shared by every window and message.
#include <cstdint>
#include <string>

namespace vardo::CoVarStd {

inline constexpr int32_t DEUTSCH = 1;
inline constexpr int32_t ENGLISH = 2;

// 1 = German (the default), 2 = English. Read from and written to the settings file.
extern int32_t LANGUAGE;

// `en` when the language is English, else `de` (every other value reads German), for texts composed
// in code rather than taken from a message table.
inline std::string say(const std::string& en, const std::string& de) { return LANGUAGE == ENGLISH ? en : de; }

// Back to the start-of-process value.
void resetState();

}  // namespace vardo::CoVarStd
