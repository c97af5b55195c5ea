// SPDX-License-Identifier: GPL-3.0-or-later
#include "help/TFCopyRight.h"

namespace vardo {

void TFCopyRight::BTNOKCLICK() { ui().hideWindow(*this); }

}  // namespace vardo
