#include "help/TFCopyRight.h"

namespace vardo {

void TFCopyRight::BTNOKCLICK() { ui().hideWindow(*this); }

}  // namespace vardo
