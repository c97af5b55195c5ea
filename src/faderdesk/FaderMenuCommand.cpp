// SPDX-License-Identifier: GPL-3.0-or-later
#include "faderdesk/FaderMenuCommand.h"

#include "link/ComRt.h"
#include "protocol/progrout.h"
#include "settings/CoTypVar.h"
#include "settings/CoVarStd.h"

namespace vardo {

// Keeps the link open around the programmer check and the whole modal desk: SHOWMOD returns only
// after the desk's closing steps, so CLOSECOM can follow on both branches. The main window is
// refreshed last, once the link has been closed.
void MI_FADERPULTCLICK(TF_FaderPult& desk, const FaderMenuFrame& frame) {
  ComRt::OPENCOM(CoTypVar::AKTPORT, CoTypVar::BAUD);
  ui().setBusyCursor(true);
  const bool ready = progrout::TESTPROGRAMMERREADY();
  ui().setBusyCursor(false);
  if (ready) {
    desk.SETLANGUAGE(CoVarStd::LANGUAGE);
    desk.SHOWMOD();
  } else {
    const bool english = CoVarStd::LANGUAGE == CoVarStd::ENGLISH;
    ui().messageBox(MsgKind::Error, english ? kFaderNoConnectionEnglish : kFaderNoConnection,
                    Buttons::Ok);
  }
  ComRt::CLOSECOM();
  if (frame.refreshInfo) frame.refreshInfo();
}

std::function<void()> faderMenuHandler(TF_FaderPult& desk, const FaderMenuFrame& frame) {
  return [&desk, &frame] { MI_FADERPULTCLICK(desk, frame); };
}

}  // namespace vardo
