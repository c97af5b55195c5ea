// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The language setting shared by every window and message.
#include <cstdint>

namespace vardo::CoVarStd {

inline constexpr int32_t DEUTSCH = 1;
inline constexpr int32_t ENGLISH = 2;

// 1 = German (the default), 2 = English. Read from and written to the settings file.
extern int32_t LANGUAGE;

// Back to the start-of-process value.
void resetState();

}  // namespace vardo::CoVarStd
