// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/CoVarStd.h"

namespace vardo::CoVarStd {

int32_t LANGUAGE = DEUTSCH;

void resetState() { LANGUAGE = DEUTSCH; }

}  // namespace vardo::CoVarStd
