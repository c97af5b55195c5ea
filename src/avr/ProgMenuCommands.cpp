// SPDX-License-Identifier: GPL-3.0-or-later
#include "avr/ProgMenuCommands.h"

#include "avr/ProgTexts.h"
#include "buffer/MemRout.h"
#include "link/ComRt.h"
#include "protocol/progrout.h"
#include "settings/CoTypVar.h"
#include "settings/CoVarStd.h"

namespace vardo {
namespace {

// Runs the programmer menu commands, each as a short action inside one shared frame. runFrame
// opens the link, tests the programmer, runs the action and closes the link, so an early return
// inside an action ends only that action: the link is still closed and the panel refreshed. The
// main window is reached through the frame's callbacks, which may be empty. progMenuHandlers ties
// the commands to their menu names.
std::string tr(const ProgMenuFrame& frame, const std::string& text) {
  return frame.lkorr ? frame.lkorr(text) : text;
}

void call(const std::function<void()>& f) {
  if (f) f();
}

void errorBox(const ProgMenuFrame& frame, const std::string& text) {
  ui().messageBox(MsgKind::Error, tr(frame, text), Buttons::Ok);
}

// Steps 1 .. 6 of the frame. `action` runs with the link open when the programmer answered, or
// also without an answer when `evenWithoutProgrammer`.
void runFrame(const ProgMenuFrame& frame, bool needsData, bool evenWithoutProgrammer,
              const std::function<void()>& action) {
  call(frame.clearStatus);
  // A MEMSTOPADR of 9 is refused and one of 10 goes on; the test stands before OPENCOM, so a
  // refusal has no link to close.
  if (needsData && MemRout::MEMSTOPADR < 10) {
    errorBox(frame, "Keine Daten im Puffer --> Daten laden.");
    call(frame.refreshInfo);
    return;
  }
  ComRt::OPENCOM(CoTypVar::AKTPORT, CoTypVar::BAUD);
  ui().setBusyCursor(true);
  const bool ready = progrout::TESTPROGRAMMERREADY();
  ui().setBusyCursor(false);
  if (!ready) errorBox(frame, "Keine Verbindung zum Programmer --> COM-Port pruefen");
  // The action has to finish its work on the link before it returns, because the link is closed
  // right after it.
  if (ready || evenWithoutProgrammer) action();
  ComRt::CLOSECOM();
  call(frame.refreshInfo);
}

}  // namespace

void PROZESSORLSCHEN1CLICK(AvrDialogs&, const ProgMenuFrame& frame) {
  runFrame(frame, false, false, [&] {
    const Button answer = ui().question(
        MsgKind::Confirmation, tr(frame, "Soll der Prozessor wirklich geloescht werden !?!"),
        Buttons::YesNo, Button::No);
    // Anything but Yes ends here, before the target is asked into programming mode.
    if (answer != Button::Yes) return;
    if (!progrout::INITPROGMODE()) return;
    ui().setBusyCursor(true);
    progrout::ERASEAVR();
    ui().setBusyCursor(false);
    ui().messageBox(MsgKind::Information, tr(frame, "AVR-Prozessor ist geloescht !!!"),
                    Buttons::Ok);
  });
}

void LOCKBITSSETZTEN1CLICK(AvrDialogs&, const ProgMenuFrame& frame) {
  runFrame(frame, false, false, [&] {
    if (!progrout::INITPROGMODE()) return;
    if (!progrout::PROGAVRLOCK(224)) {
      // This text is looked up in the table of Prog::LKORR by its exact German wording, while the
      // success message below goes through the frame's lkorr.
      ui().messageBox(MsgKind::Error, Prog::LKORR("Lock - Bits nicht bestätigt !!!"), Buttons::Ok);
      return;
    }
    ui().messageBox(MsgKind::Information,
                    tr(frame, "Lock-Bits des AVR-Prozessors wurden gesetzt !!!"), Buttons::Ok);
  });
}

void PRFEN1CLICK(AvrDialogs& dialogs, const ProgMenuFrame& frame) {
  runFrame(frame, true, false, [&] {
    dialogs.VerifyAvr.FORMSHOW();
    ui().showWindow(dialogs.VerifyAvr, true);
  });
}

void EINLESEN1CLICK(AvrDialogs& dialogs, const ProgMenuFrame& frame) {
  runFrame(frame, false, false, [&] {
    // FORMSHOW resets the reused dialog's last result, captions and progress bar before it is
    // shown.
    dialogs.ReadAvr.FORMSHOW();
    ui().showWindow(dialogs.ReadAvr, true);
  });
}

void PROGRAMMIEREN2CLICK(AvrDialogs& dialogs, const ProgMenuFrame& frame) {
  // Unlike the other commands, Program opens its dialog also when no programmer answered: the
  // dialog has its own connection handling.
  runFrame(frame, true, true, [&] {
    progrout::RELEASERESET();
    TProgAvr& dlg = dialogs.ProgAvr;
    dlg.SETLANGUAGE(CoVarStd::LANGUAGE);
    dlg.FORMSHOW();
    dlg.FORMACTIVATE();
    ui().showWindow(dlg, true);
    call(frame.setLanguage);
    CoTypVar::SETPROZFILEASS();
  });
}

std::vector<std::pair<std::string, std::function<void()>>> progMenuHandlers(
    AvrDialogs& dialogs, const ProgMenuFrame& frame) {
  auto bind = [&](void (*command)(AvrDialogs&, const ProgMenuFrame&)) {
    // The inner lambda copies `command`, since that parameter is gone once bind returns; dialogs
    // and frame stay references to the caller's objects.
    return [command, &dialogs, &frame] { command(dialogs, frame); };
  };
  return {
      {"Prozessorlschen1", bind(PROZESSORLSCHEN1CLICK)},
      {"Programmieren2", bind(PROGRAMMIEREN2CLICK)},
      {"Prfen1", bind(PRFEN1CLICK)},
      {"LockBitssetzten1", bind(LOCKBITSSETZTEN1CLICK)},
      {"Einlesen1", bind(EINLESEN1CLICK)},
  };
}

}  // namespace vardo
