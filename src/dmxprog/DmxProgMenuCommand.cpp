// SPDX-License-Identifier: GPL-3.0-or-later
#include "dmxprog/DmxProgMenuCommand.h"

#include "buffer/MemRout.h"
#include "link/ComRt.h"
#include "protocol/progrout.h"
#include "settings/CoTypVar.h"
#include "settings/CoVarStd.h"

namespace vardo {

namespace {

// Runs the DMX programming dialog as a menu command. The click handler does all the work, and the
// factory at the end wraps it in a closure that keeps only references to dialog and frame. Calls
// into the main window pass through the two helpers here, so a frame with empty functions still
// works.
void call(const std::function<void()>& f) {
  if (f) f();
}

void errorBox(const DmxProgMenuFrame& frame, const std::string& text) {
  ui().messageBox(MsgKind::Error, frame.lkorr ? frame.lkorr(text) : text, Buttons::Ok);
}

}  // namespace

void MI_PROGOVERDMXCLICK(TFProgOverDMX& dialog, const DmxProgMenuFrame& frame) {
  MemRout::GETDATAINFO();
  call(frame.clearStatus);
  // MEMSTOPADR is the last used address, not a size: 9 (10 bytes) is still refused, 10 is
  // accepted.
  if (MemRout::MEMSTOPADR < 10) {
    errorBox(frame, "Keine Daten im Puffer --> Daten laden.");
    call(frame.refreshInfo);
    return;
  }
  ComRt::OPENCOM(CoTypVar::AKTPORT, CoTypVar::BAUD);
  ui().setBusyCursor(true);
  const bool ready = progrout::TESTPROGRAMMERREADY();
  ui().setBusyCursor(false);
  if (ready) {
    dialog.SETLANGUAGE(CoVarStd::LANGUAGE);
    dialog.FORMSHOW();
    ui().showWindow(dialog, true);
    call(frame.setLanguage);
    CoTypVar::SETPROZFILEASS();
  } else {
    errorBox(frame, "Keine Verbindung zum Programmer --> COM-Port pruefen");
  }
  ComRt::CLOSECOM();
  call(frame.refreshInfo);
}

std::function<void()> dmxProgMenuHandler(TFProgOverDMX& dialog, const DmxProgMenuFrame& frame) {
  return [&dialog, &frame] { MI_PROGOVERDMXCLICK(dialog, frame); };
}

}  // namespace vardo
