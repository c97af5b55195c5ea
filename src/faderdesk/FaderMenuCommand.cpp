#include "faderdesk/FaderMenuCommand.h"

#include "link/ComRt.h"
#include "protocol/progrout.h"
#include "settings/CoTypVar.h"

namespace vardo {

void MI_FADERPULTCLICK(TF_FaderPult& desk, const FaderMenuFrame& frame) {
  ComRt::OPENCOM(CoTypVar::AKTPORT, CoTypVar::BAUD);
  ui().setBusyCursor(true);
  const bool ready = progrout::TESTPROGRAMMERREADY();
  ui().setBusyCursor(false);
  if (ready) {
    desk.SHOWMOD();
  } else {
    ui().messageBox(MsgKind::Error, kFaderNoConnection, Buttons::Ok);
  }
  ComRt::CLOSECOM();
  if (frame.refreshInfo) frame.refreshInfo();
}

std::function<void()> faderMenuHandler(TF_FaderPult& desk, const FaderMenuFrame& frame) {
  return [&desk, &frame] { MI_FADERPULTCLICK(desk, frame); };
}

}  // namespace vardo
